#include "cli/exitstatus.h"
#include "clirun.h"
#include "settings/optiontable.h"
#include "settings/settingsfile.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include <gtest/gtest.h>

namespace qm {
namespace {

std::string sourceFile(const std::string& name) {
  std::ifstream in(std::string(QUILLMERE_SOURCE_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The man page's text with the escapes it uses for minus signs and backslashes undone.
std::string manPage() {
  std::string text = sourceFile("docs/quillmere-cli.1");
  for (const auto& [escape, plain] : {std::pair<std::string, std::string>{"\\-", "-"},
                                      std::pair<std::string, std::string>{"\\e", "\\"}}) {
    for (auto at = text.find(escape); at != std::string::npos; at = text.find(escape, at)) {
      text.replace(at, escape.size(), plain);
      at += plain.size();
    }
  }
  return text;
}

// The part of `text` from the line `head` to the next line that begins with `next`.
std::string section(const std::string& text, const std::string& head, const std::string& next) {
  const auto start = text.find(head);
  if (start == std::string::npos) {
    return {};
  }
  const auto end = text.find(next, start + head.size());
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Each exit status the program ends with is listed once, with the same words, in the help, the
// man page and the README, and no list holds another.
TEST(Docs, TheExitStatusesAgreeEverywhere) {
  const std::string help = test::runQuillmereCli({"convert", "--help"}).out;
  const std::string man = section(manPage(), ".SH EXIT STATUS", "\n.SH ");
  const std::string readme = section(sourceFile("README.md"), "| exit status |", "\n\n");
  ASSERT_FALSE(man.empty());
  ASSERT_FALSE(readme.empty());
  for (const ExitStatusRow& row : kExitStatuses) {
    const std::string code = std::to_string(exitCode(row.status));
    SCOPED_TRACE(code);
    EXPECT_NE(help.find("  " + code + "  " + row.meaning + "\n"), std::string::npos) << help;
    EXPECT_NE(man.find(".TP\n.B " + code + "\n" + row.meaning + "\n"), std::string::npos) << man;
    EXPECT_NE(readme.find("| " + code + " | " + row.meaning + " |"), std::string::npos) << readme;
  }
  const auto count = [](const std::string& text, const std::regex& pattern) {
    return std::distance(std::sregex_iterator(text.begin(), text.end(), pattern),
                         std::sregex_iterator());
  };
  EXPECT_EQ(count(help, std::regex("\n  [0-9]+  ")), kExitStatuses.size());
  EXPECT_EQ(count(man, std::regex("\n\\.B [0-9]+\n")), kExitStatuses.size());
  EXPECT_EQ(count(readme, std::regex("\n\\| [0-9]+ \\|")), kExitStatuses.size());
  EXPECT_NE(help.find("man quillmere-cli"), std::string::npos);
}

// `quillmere-cli keys` prints the one table of stored keys, and the man page lists it whole.
TEST(Docs, KeysListEveryStoredKeyAndTheManPageHoldsTheList) {
  const auto keys = test::runQuillmereCli({"keys"});
  EXPECT_EQ(keys.status, 0);
  EXPECT_EQ(keys.out, SettingsKeysText());
  EXPECT_EQ(std::count(keys.out.begin(), keys.out.end(), '['),
            std::ranges::count_if(optionTable(), isStored))
      << keys.out;
  EXPECT_NE(
      keys.out.find("[Output] Format\n  the layout of the output\n  index: 0 to 3 (0 Separate "
                    "L and R files, 1 Side-by-side (LR), 2 Over-under (OU), 3 Mono)\n"
                    "  default: 0\n"),
      std::string::npos);
  const std::string man = section(manPage(), ".SH SETTINGS KEYS", ".SH FILES");
  EXPECT_EQ(section(man, "\n.nf\n", "\n.fi\n").substr(5) + "\n", SettingsKeysText());
}

} // namespace
} // namespace qm
