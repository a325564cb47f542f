// The Windows path helpers, with the relative folders a clip pair's naming derives from them
// (RightRelDir and the inputs' folders seen from the views' folders).
#include "platform/winpath.h"
#include "batch/naming.h"
#include "fuzz/fuzzsupport.h"
#include "model/optionitems.h"
#include "platform/error.h"
#include "platform/filenames.h"

#include <vector>

namespace {

using namespace qm::winpath;
using qm::fuzz::check;

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The folder names of `folder` after its drive, with "." dropped and ".." leaving a folder
// (never above the drive's root).
std::vector<std::string> resolvedNames(const std::string& folder) {
  std::vector<std::string> names;
  std::string name;
  const auto add = [&names](const std::string& n) {
    if (n == "..") {
      if (!names.empty()) {
        names.pop_back();
      }
    } else if (!n.empty() && n != ".") {
      names.push_back(n);
    }
  };
  for (const char c : folder.substr(Drive(folder).size())) {
    if (c == '\\') {
      add(name);
      name.clear();
    } else {
      name += c;
    }
  }
  add(name);
  return names;
}

std::string joinedKey(const std::vector<std::string>& names) {
  std::string key;
  for (const auto& n : names) {
    key += CaseKey(n) + "\\";
  }
  return key;
}

// `relative` must lead from folder `from` to folder `to`: on one drive, each "..\" leaves a
// folder of `from` and each other name enters one, ending where `to` is; across drives it is
// `to` itself with a closing separator.
void checkRelative(const std::string& from, const std::string& to, const std::string& relative,
                   const std::string& what) {
  if (!SameDrive(from, to)) {
    check(relative == to || relative == to + "\\", what + ": across drives, the target folder");
    return;
  }
  check(relative.empty() || relative.back() == '\\', what + ": ends with a separator");
  auto names = resolvedNames(from);
  std::string name;
  for (const char c : relative) {
    if (c != '\\') {
      name += c;
      continue;
    }
    check(!name.empty() && name != ".", what + ": no empty or \".\" step");
    if (name == "..") {
      check(!names.empty(), what + ": never leaves the root");
      names.pop_back();
    } else {
      names.push_back(name);
    }
    name.clear();
  }
  check(joinedKey(names) == joinedKey(resolvedNames(to)), what + ": leads to the target folder");
}

void checkPath(const std::string& p) {
  const std::string folder = Folder(p);
  const std::string name = Name(p);
  check(folder + name == p, "Folder + Name is the path");
  check(name.find_first_of("\\:") == std::string::npos, "a name holds no separator");
  check(folder.empty() || folder.back() == '\\' || folder.back() == ':',
        "a folder ends with its separator");
  check(startsWith(p, NoExt(p)), "NoExt keeps the start of the path");
  check(Folder(NoExt(p)) == folder, "NoExt leaves the folder alone");
  check(startsWith(p, Drive(p)), "the drive starts the path");
  check(!IsAbsolute(p) || !Drive(p).empty(), "an absolute path has a drive");
  check(SamePath(p, CaseKey(p)) && CaseKey(CaseKey(p)) == CaseKey(p), "the case key");
  check(RelativeFolder(folder, folder).empty(), "a folder seen from itself is empty");

  // The Windows key: a second pass changes nothing, and letter case does not count.
  const std::string key = qm::filenames::WindowsKey(p);
  check(qm::filenames::WindowsKey(key) == key, "the Windows key of a key is itself");
  check(qm::filenames::WindowsKey(CaseKey(p)) == key, "ASCII case does not change the key");
  bool quotable = true;
  for (const char c : p) {
    const auto u = static_cast<unsigned char>(c);
    quotable = quotable && c != '"' && u >= 0x20 && u != 0x7F;
  }
  try {
    qm::filenames::CheckQuotable(p);
    check(quotable, "a name with a quote or control character is refused");
  } catch (const qm::UserError&) {
    check(!quotable, "only a name with a quote or control character is refused");
  }
  try {
    qm::filenames::CheckWindowsName(p);
  } catch (const qm::UserError& e) {
    check(std::string(e.what()).find(qm::filenames::Shown(p)) != std::string::npos,
          "a refusal names the file");
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = qm::fuzz::splitAtNul(qm::fuzz::textOf(data, size));
  const std::string& a = parts[0];
  const std::string& b = parts.size() > 1 ? parts[1] : parts[0];
  checkPath(a);
  checkPath(b);
  check(SameDrive(a, b) == SameDrive(b, a), "SameDrive is symmetric");
  checkRelative(a, b, RelativeFolder(a, b), "RelativeFolder");

  // The naming step: the right input's folder seen from the left's, and each input's folder
  // seen from the folder its view's lines end up in.
  qm::ConversionOptions options;
  options.RadioGroup_Output_Format = parts.size() > 2 ? static_cast<int>(parts[2].size() % 4) : 0;
  options.CheckBox_Reverse_LR = parts.size() > 3;
  options.FilePrefix = parts.size() > 4 ? parts[4] : std::string();
  qm::ClipPair pair;
  pair.LeftFile = a;
  pair.RightFile = b;
  qm::nameClipPair(options, pair);
  checkRelative(Folder(a), Folder(b), pair.RightRelDir, "RightRelDir");
  checkRelative(pair.ViewFolderL, Folder(a), pair.LeftDirFromViewL, "LeftDirFromViewL");
  checkRelative(pair.ViewFolderR, Folder(b), pair.RightDirFromViewR, "RightDirFromViewR");
  return 0;
}
