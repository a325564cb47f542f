// The naming step's readers of file names: picture sequences (picturePattern and the patterns of
// a pair), MVC-separated files beside a clip, the left tags and the names of a clip pair.
#include "batch/naming.h"
#include "fuzz/fuzzsupport.h"
#include "model/optionitems.h"
#include "platform/error.h"

#include <string>

namespace {

using qm::fuzz::check;

struct Expansion {
  std::string text;
  bool padded = false; // the field is "%0<N>d"
};

// `pattern` formatted printf-style with `number`, as ImageSource does: "%%" is a "%" and the one
// field is "%d" or "%0<N>d". Any other "%" fails, since ImageSource would misread it.
Expansion expand(const std::string& pattern, long long number) {
  Expansion result;
  int fields = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      result.text += pattern[i];
      continue;
    }
    check(i + 1 < pattern.size(), "the pattern ends in a lone %");
    if (pattern[i + 1] == '%') {
      result.text += '%';
      ++i;
      continue;
    }
    std::size_t width = 0;
    std::size_t j = i + 1;
    if (pattern[j] == '0') {
      result.padded = true;
      for (++j; j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9'; ++j) {
        width = width * 10 + static_cast<std::size_t>(pattern[j] - '0');
        check(width < 1000000, "a field width beyond any path");
      }
    }
    check(j < pattern.size() && pattern[j] == 'd', "the field of the pattern is %d or %0<N>d");
    ++fields;
    std::string digits = std::to_string(number);
    if (digits.size() < width) {
      digits.insert(0, width - digits.size(), '0');
    }
    result.text += digits;
    i = j;
  }
  check(fields == 1, "the pattern holds exactly one number field");
  return result;
}

void checkPictures(const std::string& first, const std::string& last) {
  qm::PictureRange range;
  try {
    range = qm::picturePattern(first, last);
  } catch (const qm::UserError&) {
    return;
  }
  check(range.first >= 0 && range.last >= 0, "picture numbers are digit runs");
  const Expansion formatted = expand(range.pattern, range.last);
  // A padded field reproduces the last name exactly; an unpadded one drops its leading zeros.
  check(!formatted.padded || formatted.text == last,
        "the pattern with the last number is the last path");
}

void checkMvc(const std::string& mvcFile) {
  auto& folder = qm::fuzz::fuzzFolder();
  const auto found = qm::findMvcSeparated(folder.files(), mvcFile);
  if (found.found) {
    check(folder.files().exists(found.leftFile) && folder.files().exists(found.rightFile),
          "found MVC-separated files exist");
    check(found.missingFile.empty(), "nothing is missing when found");
  } else {
    check(!found.missingFile.empty() && !folder.files().exists(found.missingFile),
          "the missing MVC-separated file does not exist");
  }
}

void makeMvcNeighbours() {
  static const bool made = [] {
    auto& folder = qm::fuzz::fuzzFolder();
    for (const char* name : {"beach-l.avi", "beach-r.avi", "dune_l.avi", "dune_r.avi",
                             "cliff-l.avi", "cliff_r.avi", "x.y-l.avi", "x.y_r.avi"}) {
      folder.put(name, "");
    }
    return true;
  }();
  (void)made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  makeMvcNeighbours();
  const auto parts = qm::fuzz::splitAtNul(qm::fuzz::textOf(data, size));
  const std::string& a = parts[0];
  const std::string& b = parts.size() > 1 ? parts[1] : parts[0];

  checkPictures(a, b);
  checkMvc(a);
  (void)qm::removeLeftTags(a);

  qm::ConversionOptions options;
  options.RadioGroup_Input_Format = parts.size() > 2 ? static_cast<int>(parts[2].size() % 4) : 0;
  options.RadioGroup_Output_Format = parts.size() > 3 ? static_cast<int>(parts[3].size() % 4) : 0;
  options.FilePrefix = parts.size() > 4 ? parts[4] : std::string();
  qm::ClipPair pair;
  pair.LeftFile = a;
  pair.RightFile = b;
  qm::nameClipPair(options, pair);

  const std::vector<std::string> left(parts.begin(), parts.begin() + (parts.size() + 1) / 2);
  const std::vector<std::string> right(parts.begin() + (parts.size() + 1) / 2, parts.end());
  try {
    qm::setPicturePatterns(options, pair, left, right);
    check(pair.FirstPictureL >= 0 && pair.LastPictureR >= 0, "picture numbers are digit runs");
  } catch (const qm::UserError&) {
  }
  return 0;
}
