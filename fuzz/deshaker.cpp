// The Deshaker settings import: a .vcf file of any content either gives the three parts of a
// settings string or changes nothing.
#include "fuzz/fuzzsupport.h"
#include "platform/error.h"
#include "settings/deshakerimport.h"

namespace {

using qm::fuzz::check;

// Answers the import's open dialog with one file.
class OneFileDialog : public qm::FileDialogs {
public:
  explicit OneFileDialog(std::string path) : m_path(std::move(path)) {}
  std::optional<std::vector<std::string>> openFiles(const qm::OpenDialogRequest&) override {
    return std::vector<std::string>{m_path};
  }
  std::optional<std::string> saveFile(const qm::SaveDialogRequest&) override {
    return std::nullopt;
  }

private:
  std::string m_path;
};

// Pass 1 and pass 2 heads differ in the pass number alone: one character, '1' against '2'.
bool differInPassOnly(const std::string& pass1, const std::string& pass2) {
  if (pass1.size() != pass2.size()) {
    return false;
  }
  int differences = 0;
  for (std::size_t i = 0; i < pass1.size(); ++i) {
    if (pass1[i] != pass2[i]) {
      ++differences;
      if (pass1[i] != '1' || pass2[i] != '2') {
        return false;
      }
    }
  }
  return differences == 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& folder = qm::fuzz::fuzzFolder();
  OneFileDialog dialog(folder.put("deshaker.vcf", qm::fuzz::textOf(data, size)));
  qm::ConversionOptions options;
  options.DeshakePart1a = "\"earlier 1a|";
  options.DeshakePart1b = "\"earlier 1b|";
  options.DeshakePart2 = "|earlier 2\"";
  const qm::ConversionOptions before = options;

  bool imported = false;
  try {
    imported = qm::importDeshakerSettings(dialog, folder.files(), options);
  } catch (const qm::UserError& e) {
    check(std::string(e.what()).starts_with("The Deshaker settings in \"C:\\deshaker.vcf\""),
          "the refusal names the file");
  }
  if (!imported) {
    check(options == before, "a file not imported changes nothing");
    return 0;
  }
  const auto& a = options.DeshakePart1a;
  const auto& b = options.DeshakePart1b;
  const auto& tail = options.DeshakePart2;
  check(a.size() >= 2 && a.front() == '"' && a.back() == '|', "part 1a is the quote to a bar");
  check(differInPassOnly(a, b), "parts 1a and 1b differ in the pass number alone");
  check(tail.size() >= 2 && tail.front() == '|' && tail.back() == '"',
        "part 2 is a bar to the quote");
  qm::ConversionOptions rest = options;
  rest.DeshakePart1a = before.DeshakePart1a;
  rest.DeshakePart1b = before.DeshakePart1b;
  rest.DeshakePart2 = before.DeshakePart2;
  check(rest == before, "the import changes the three parts alone");
  return 0;
}
