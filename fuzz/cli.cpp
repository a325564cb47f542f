// The command line of quillmere-cli: parsing, the --drive check and the Windows form of the path
// arguments. Nothing here reads a file or starts a program.
//
// Input: the arguments after the program name, separated by NUL bytes.
#include "cli/convertarguments.h"
#include "fuzz/fuzzsupport.h"
#include "platform/commandline.h"
#include "platform/error.h"
#include "platform/winpath.h"

#include <cctype>
#include <sstream>

namespace {

using qm::fuzz::check;

void checkWindowsForm(const std::string& arg, const qm::DriveMap& map) {
  std::optional<std::string> win;
  try {
    win = qm::windowsFormOf(arg, map);
  } catch (const qm::UserError&) {
    // A host name that the Windows form would read otherwise.
    check(!qm::winpath::IsAbsolute(arg) || arg.find('/') != std::string::npos,
          "a Windows path is never refused as a host name");
    return;
  }
  if (!win) {
    return;
  }
  check(qm::winpath::IsAbsolute(*win), "a path argument becomes an absolute Windows path");
  if (qm::winpath::IsAbsolute(arg) && arg.find('/') == std::string::npos) {
    check(*win == arg, "a Windows path stays as it is");
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The same bytes as a --left-from list.
  std::vector<std::string> names;
  const std::string list = qm::fuzz::textOf(data, size);
  for (const auto& name : qm::namesOfList(list)) {
    // A CR before the line end's own CR LF stays in the name, where a message shows it as <CR>.
    check(!name.empty() && name.find('\n') == std::string::npos &&
              (list.find(name + "\n") != std::string::npos ||
               list.find(name + "\r\n") != std::string::npos || list.ends_with(name) ||
               list.ends_with(name + "\r")),
          "a listed name is one line without its line end");
    check(!names.empty() || !name.starts_with("\xEF\xBB\xBF"),
          "the first name never starts with a byte-order mark");
    names.push_back(name);
  }
  const auto arguments =
      size == 0 ? std::vector<std::string>() : qm::fuzz::splitAtNul(qm::fuzz::textOf(data, size));
  std::ostringstream out;
  std::ostringstream err;
  const qm::CliParse parsed = qm::parseCliArguments(arguments, out, err);
  if (!parsed.convert) {
    check(parsed.exitStatus == 0 || parsed.exitStatus == 2, "a parse ends with status 0 or 2");
    check(parsed.exitStatus == 0 ? !out.str().empty() : !err.str().empty(),
          "help or a usage message is written");
    return 0;
  }
  check(err.str().empty(), "a good command line writes no error");

  // As the run maps drives: Wine's Z: and then each --drive.
  qm::DriveMap map = qm::DriveMap::empty();
  map.map('Z', "/");
  for (const auto& drive : parsed.convert->drives) {
    check(std::isalpha(static_cast<unsigned char>(drive.letter)) && drive.folder.is_absolute(),
          "a drive maps a letter to an absolute folder");
    map.map(drive.letter, drive.folder);
  }
  const auto& args = *parsed.convert;
  // Every key set on the command line was checked: applying it never fails for a range reason
  // the parse let through (the preset count aside).
  for (const auto& key : args.keys) {
    qm::ConversionOptions options;
    try {
      qm::ApplyKeySetting(key, options, qm::SettingsContext{"C:\\prog", 1000});
    } catch (const qm::UserError&) {
      check(false, "a checked key setting applies");
    }
  }
  for (const std::string* path : {&args.settings, &args.presets}) {
    if (!path->empty()) {
      checkWindowsForm(*path, map);
    }
  }
  for (const auto* files : {&args.left, &args.right}) {
    for (const auto& file : *files) {
      checkWindowsForm(file, map);
    }
  }
  return 0;
}
