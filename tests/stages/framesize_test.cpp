// Frame sizes through every script a run writes, for common clip sizes in YV12 and YUY2: a small
// model of the AviSynth calls the stages emit follows width and height line by line and reports
// every size the colour format cannot hold.
#include "platform/error.h"
#include "platform/winpath.h"
#include "support/runharness.h"
#include "support/testsupport.h"

#include <cctype>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <variant>

namespace qm::test {
namespace {

// Colour formats the model checks: YUY2 needs even widths, YV12 even widths and even heights.
enum class Format { YV12, YUY2 };

// A frame size, held in long long like every number the model evaluates.
struct Clip {
  long long width = 0;
  long long height = 0;
};

// The size and format given to every input file of a run.
struct Source {
  Clip size;
  Format format;
};

using Value = std::variant<long long, Clip>;

// Lower-cases through unsigned char, because tolower on a negative char is undefined. Names and
// paths are compared lower-cased throughout.
std::string lower(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

// Strips spaces only, not tabs. An all-space string gives the empty string, since
// find_first_not_of then returns npos.
std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  const auto last = text.find_last_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The arguments of a call, split at the commas outside parentheses and quotes.
std::vector<std::string> splitArguments(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  // depth counts open parentheses and quoted toggles on each double quote, so a comma inside
  // either stays in its part: `a, f(b,c), "x,y"` splits into three. Quotes and parentheses are
  // kept in the parts.
  int depth = 0;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && c == '(') {
      ++depth;
    } else if (!quoted && c == ')') {
      --depth;
    } else if (!quoted && depth == 0 && c == ',') {
      parts.push_back(trim(part));
      part.clear();
      continue;
    }
    part += c;
  }
  // A trailing empty part is dropped, so "" gives no arguments and "a," gives one.
  if (!trim(part).empty()) {
    parts.push_back(trim(part));
  }
  return parts;
}

// Runs one script with the model. `open` gives the clip a source call names (its name as
// written); every size fault is added to `faults`.
class SizeModel {
public:
  // open receives a source call's first argument with its quotes removed.
  SizeModel(Format format, std::function<std::optional<Clip>(const std::string&)> open)
      : m_format(format), m_open(std::move(open)) {}

  // The clip the script ends with; its faults in faults().
  std::optional<Clip> run(const std::string& name, const LineBuffer& lines) {
    // m_where is set before each line, so every fault names the script, the 1-based line and its
    // text.
    for (std::size_t n = 0; n < lines.size(); ++n) {
      m_where = name + " line " + std::to_string(n + 1) + " (" + lines[n] + "): ";
      line(lines[n]);
    }
    return m_last;
  }

  const std::vector<std::string>& faults() const { return m_faults; }

private:
  void fault(const std::string& text) { m_faults.push_back(m_where + text); }

  // An assignment stores its value and leaves last untouched. Any other line replaces last only
  // when it evaluates to a clip, so counters and unknown lines leave it as it was.
  void line(const std::string& text) {
    // The character after '=' must not be '=', so a comparison such as a==b is not read as an
    // assignment.
    static const std::regex assignment(R"(^\s*(\w+)\s*=([^=].*)$)");
    std::smatch match;
    if (std::regex_match(text, match, assignment)) {
      const std::optional<Value> value = evaluate(trim(match[2].str()));
      // If the right side cannot be evaluated, any earlier value of the variable stays in place.
      if (value) {
        m_variables[lower(match[1].str())] = *value;
      }
      return;
    }
    const std::optional<Value> value = evaluate(trim(text));
    if (value && std::holds_alternative<Clip>(*value)) {
      m_last = std::get<Clip>(*value);
    }
  }

  // The clip `text` names: "last", a clip variable, or nothing.
  std::optional<Clip> clipNamed(const std::string& text) {
    const std::string name = lower(trim(text));
    if (name == "last") {
      return m_last;
    }
    const auto it = m_variables.find(name);
    if (it != m_variables.end() && std::holds_alternative<Clip>(it->second)) {
      return std::get<Clip>(it->second);
    }
    return std::nullopt;
  }

  // Arithmetic is tried first, so "Height/2" or "ClipWidth*K_Width/2" is read as a number before
  // any call. Otherwise the text must be a word with an optional parenthesised argument list.
  std::optional<Value> evaluate(const std::string& text) {
    static const std::regex call(R"(^(\w+)\s*(?:\((.*)\))?$)");
    std::smatch match;
    if (std::optional<long long> number = arithmetic(text)) {
      return *number;
    }
    if (!std::regex_match(text, match, call)) {
      return std::nullopt;
    }
    const std::string function = lower(match[1].str());
    const std::vector<std::string> args = splitArguments(match[2].str());
    // A bare name that names a clip, such as "last" or "v_view", evaluates to that clip; with
    // parentheses it is treated as a call instead.
    if (std::optional<Clip> clip = clipNamed(function); clip && !match[2].matched) {
      return *clip;
    }
    // For a source call, the first argument loses its first and last characters (the quotes) and
    // goes to m_open. An unknown file is a fault; a known one is size-checked.
    if (function == "avisource" || function == "directshowsource" || function == "imagesource") {
      const std::string name = args.empty() ? "" : args[0];
      std::optional<Clip> clip = m_open(name.size() >= 2 ? name.substr(1, name.size() - 2) : name);
      if (!clip) {
        fault("opens a clip of unknown size");
        return std::nullopt;
      }
      check(*clip, "source");
      return *clip;
    }
    // Property readers give 0, which is enough for assignments such as fr = FrameRate() to
    // succeed.
    if (function == "loadvirtualdubplugin" || function == "framecount" || function == "framerate" ||
        function == "audiorate" || function == "frameratenumerator" ||
        function == "frameratedenominator") {
      return 0LL;
    }
    // Stacking needs two known clips. Horizontal stacks must share height and vertical stacks
    // width. The summed size is returned even after a mismatch, so the lines that follow can still
    // be checked.
    if (function == "stackhorizontal" || function == "stackvertical") {
      const std::optional<Clip> a = clipNamed(args.at(0));
      const std::optional<Clip> b = clipNamed(args.at(1));
      if (!a || !b) {
        fault("stacks a clip it does not know");
        return std::nullopt;
      }
      const bool horizontal = function == "stackhorizontal";
      if ((horizontal ? a->height != b->height : a->width != b->width)) {
        fault("stacks views of different sizes");
      }
      return horizontal ? Clip{a->width + b->width, a->height}
                        : Clip{a->width, a->height + b->height};
    }
    // Every other call works on a clip: the first argument if it names one, as in Overlay(c01,
    // ...), otherwise last.
    if (!m_last) {
      fault("works on no clip");
      return std::nullopt;
    }
    Clip in = m_last.value();
    if (!args.empty()) {
      if (std::optional<Clip> first = clipNamed(args[0])) {
        in = *first;
      }
    }
    // Lanczos4Resize's first two arguments are the new width and height.
    if (function == "lanczos4resize") {
      Clip out{number(args, 0), number(args, 1)};
      check(out, "resize");
      return out;
    }
    // A right or bottom of zero or less is a distance from the far edge; a positive one is a size.
    // For example, Crop(0,0,-360,-0) on 720x576 gives 360x576.
    if (function == "crop") {
      const long long left = number(args, 0);
      const long long top = number(args, 1);
      const long long right = number(args, 2);
      const long long bottom = number(args, 3);
      Clip out{right <= 0 ? in.width - left + right : right,
               bottom <= 0 ? in.height - top + bottom : bottom};
      checkOffsets(left, top);
      check(out, "crop");
      return out;
    }
    if (function == "cropbottom") {
      Clip out{in.width, in.height - number(args, 0)};
      check(out, "crop");
      return out;
    }
    // An odd height loses its last line in the halving, so 1081 gives 540.
    if (function == "separatefields") {
      if (in.height % 2 != 0) {
        fault("separates fields of an odd height");
      }
      Clip out{in.width, in.height / 2};
      check(out, "field");
      return out;
    }
    // Weave doubles the height and gets no size check.
    if (function == "weave") {
      return Clip{in.width, in.height * 2};
    }
    // Everything else (Trim, Overlay, selectevery, AudioDub, flips, blur, colour lines, ...)
    // keeps the size of the clip it works on.
    return in;
  }

  // A missing or unreadable argument is a fault and counts as 0. check may then also report the
  // resulting size of 0 or less.
  long long number(const std::vector<std::string>& args, std::size_t index) {
    if (index >= args.size()) {
      fault("lacks argument " + std::to_string(index + 1));
      return 0;
    }
    const std::optional<long long> value = arithmetic(args[index]);
    if (!value) {
      fault("cannot work out " + args[index]);
      return 0;
    }
    return *value;
  }

  // Gives at most one fault per clip, in this order: a side of zero or less, an odd width in
  // either format, then an odd height in YV12 only. So 1920x135 is a fault in YV12 but not in
  // YUY2.
  void check(const Clip& clip, const std::string& what) {
    const std::string size = std::to_string(clip.width) + "x" + std::to_string(clip.height);
    if (clip.width <= 0 || clip.height <= 0) {
      fault(what + " gives " + size);
    } else if (clip.width % 2 != 0) {
      fault(what + " gives " + size + ", an odd width");
    } else if (m_format == Format::YV12 && clip.height % 2 != 0) {
      fault(what + " gives " + size + ", an odd height in YV12");
    }
  }

  // A crop must start on an even column in both formats, and on an even row in YV12.
  void checkOffsets(long long left, long long top) {
    if (left % 2 != 0 || (m_format == Format::YV12 && top % 2 != 0)) {
      fault("crops at an odd offset " + std::to_string(left) + "," + std::to_string(top));
    }
  }

  // Integer arithmetic (+ - * / and parentheses) over numbers, integer variables and the width
  // and height of the last clip; nothing when `text` is not such an expression.
  std::optional<long long> arithmetic(const std::string& text) {
    // The whole text must be consumed. "Trim(last, 0, 0)" reads the name trim, finds no integer
    // variable and fails, so evaluate then tries it as a call.
    std::size_t at = 0;
    bool ok = true;
    const long long value = sum(text, at, ok);
    skipSpace(text, at);
    if (!ok || at != text.size()) {
      return std::nullopt;
    }
    return value;
  }

  static void skipSpace(const std::string& text, std::size_t& at) {
    while (at < text.size() && text[at] == ' ') {
      ++at;
    }
  }

  // Recursive descent: sum handles + and -, product handles * and /, and factor handles the rest.
  // So * binds tighter than +, 2+3*4 gives 14, and both levels are left-associative.
  long long sum(const std::string& text, std::size_t& at, bool& ok) {
    long long value = product(text, at, ok);
    for (skipSpace(text, at); ok && at < text.size() && (text[at] == '+' || text[at] == '-');
         skipSpace(text, at)) {
      const char op = text[at++];
      const long long right = product(text, at, ok);
      value = op == '+' ? value + right : value - right;
    }
    return value;
  }

  long long product(const std::string& text, std::size_t& at, bool& ok) {
    long long value = factor(text, at, ok);
    for (skipSpace(text, at); ok && at < text.size() && (text[at] == '*' || text[at] == '/');
         skipSpace(text, at)) {
      const char op = text[at++];
      const long long right = factor(text, at, ok);
      // Division by zero makes the whole text non-arithmetic instead of crashing.
      if (op == '/' && right == 0) {
        ok = false;
        return 0;
      }
      // AviSynth's integer division truncates, as C++'s does.
      value = op == '*' ? value * right : value / right;
    }
    return value;
  }

  long long factor(const std::string& text, std::size_t& at, bool& ok) {
    skipSpace(text, at);
    if (at >= text.size()) {
      ok = false;
      return 0;
    }
    // Unary minus applies to a single factor, so "-0" is 0 and "-ClipWidth/2" is (-ClipWidth)/2,
    // which is -360 for a width of 720.
    if (text[at] == '-') {
      ++at;
      return -factor(text, at, ok);
    }
    if (text[at] == '(') {
      ++at;
      const long long value = sum(text, at, ok);
      skipSpace(text, at);
      if (at >= text.size() || text[at] != ')') {
        ok = false;
        return 0;
      }
      ++at;
      return value;
    }
    const std::size_t start = at;
    if (std::isdigit(static_cast<unsigned char>(text[at]))) {
      while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        ++at;
      }
      return std::stoll(text.substr(start, at - start));
    }
    while (at < text.size() &&
           (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_')) {
      ++at;
    }
    const std::string name = lower(text.substr(start, at - start));
    // An empty "()" after a name is skipped, so Width() and Width read the same.
    if (text.compare(at, 2, "()") == 0) {
      at += 2;
    }
    // width and height of the last clip win over variables with those names. Without a last clip
    // they fall through to the variable lookup.
    if ((name == "width" || name == "height") && m_last) {
      return name == "width" ? m_last->width : m_last->height;
    }
    const auto it = m_variables.find(name);
    // Clip variables, unknown names and empty names (an operator where a factor was due) all fail.
    if (name.empty() || it == m_variables.end() || !std::holds_alternative<long long>(it->second)) {
      ok = false;
      return 0;
    }
    return std::get<long long>(it->second);
  }

  Format m_format;
  std::function<std::optional<Clip>(const std::string&)> m_open;
  // The implicit clip: set by non-assignment lines and read as "last", Width and Height.
  std::optional<Clip> m_last;
  // Keys are lower-cased, so script names match regardless of case.
  std::map<std::string, Value> m_variables;
  std::vector<std::string> m_faults;
  // Prefix for the faults of the line being run.
  std::string m_where;
};

// Common frame sizes, even on both sides, so any fault comes from the stages and not from the
// input.
const Clip kSizes[] = {{1920, 1080}, {1280, 720}, {1440, 1080}, {720, 576}};
const Format kFormats[] = {Format::YV12, Format::YUY2};

std::string formatName(Format format) {
  return format == Format::YV12 ? "YV12" : "YUY2";
}

// Every script a run wrote, evaluated for one input size and format: the inputs have `size`;
// an intermediate AVI has the size its DI_ script ends with.
std::vector<std::string> sizeFaults(const std::map<std::string, std::string>& written,
                                    const std::set<std::string>& inputs, const Source& source) {
  // Only .avs files are scripts. Keys are lower-cased paths, so lookups ignore case.
  std::map<std::string, LineBuffer> scripts;
  for (const auto& [path, text] : written) {
    if (lower(path).ends_with(".avs")) {
      scripts[lower(path)] = LineBuffer::fromText(text);
    }
  }
  // open is a std::function so the lambda can call itself for nested scripts; depth limits that to
  // one level.
  std::vector<std::string> faults;
  std::function<std::optional<Clip>(const std::string&, const std::string&, int)> open =
      [&](const std::string& folder, const std::string& name, int depth) -> std::optional<Clip> {
    // Relative names resolve against the folder of the script that opens them.
    const std::string path = lower(winpath::IsAbsolute(name) ? name : folder + name);
    if (inputs.count(path) > 0) {
      return source.size;
    }
    const auto script = scripts.find(lower(winpath::WithExt(path, ".avs")));
    // A name that is not an input is sized only if it is a DI_ intermediate whose .avs this run
    // wrote, and only when opened from a top-level script. The inner model's faults are not
    // collected here; the outer loop runs that .avs as a script of its own.
    if (depth > 0 || script == scripts.end() || !lower(winpath::Name(path)).starts_with("di_")) {
      return std::nullopt;
    }
    SizeModel model(source.format, [&](const std::string& inner) {
      return open(winpath::Folder(script->first), inner, depth + 1);
    });
    return model.run(script->first, script->second);
  };
  for (const auto& [path, lines] : scripts) {
    // Each script gets its own model, with its own variables and last clip, and resolves names
    // against its own folder. p copies the path into the lambda.
    SizeModel model(source.format, [&, p = path](const std::string& name) {
      return open(winpath::Folder(p), name, 0);
    });
    model.run(path, lines);
    faults.insert(faults.end(), model.faults().begin(), model.faults().end());
  }
  return faults;
}

// Trace text for the options a failing run used. The flags print as 0 or 1, for example "in
// HW/HH/SF 101".
std::string describe(const ConversionOptions& o) {
  return "input " + std::to_string(o.RadioGroup_Input_Format) + " output " +
         std::to_string(o.RadioGroup_Output_Format) + " in HW/HH/SF " +
         std::to_string(o.CheckBox_Input_HW) + std::to_string(o.CheckBox_Input_HH) +
         std::to_string(o.CheckBox_Input_SF) + " out HW/HH/SF " +
         std::to_string(o.CheckBox_Output_HW) + std::to_string(o.CheckBox_Output_HH) +
         std::to_string(o.CheckBox_Output_SF) + " DI " + std::to_string(o.CheckBox_Output_DI);
}

// The files one run writes for `options` into the folder `folder` (with its trailing
// backslash) of `drives`, with the input files it read.
struct Written {
  std::map<std::string, std::string> files;
  std::set<std::string> inputs;
};

// Input format 0 takes separate left and right files (a_L.avi and a_R.avi); the other formats take
// one file, a.avi. Input paths are stored lower-cased to match the lookups in sizeFaults.
Written runOnce(TempDrives& drives, const std::string& folder, const ConversionOptions& options) {
  RunHarness harness(drives);
  const bool separate = options.RadioGroup_Input_Format == 0;
  const std::vector<std::string> left = {folder + (separate ? "a_L.avi" : "a.avi")};
  harness.answer(left);
  Written written;
  written.inputs.insert(lower(left[0]));
  if (separate) {
    harness.answer(std::vector<std::string>{folder + "a_R.avi"});
    written.inputs.insert(lower(folder + "a_R.avi"));
  }
  // A run that does not finish is reported, but its writes are still read and measured.
  const RunOutcome outcome = harness.run(options);
  EXPECT_EQ(outcome.end, RunOutcome::End::Finished);
  for (const std::string& path : harness.writes) {
    written.files[path] = drives.read(path);
  }
  return written;
}

// Every combination of layout, halves, fields and deinterlacing, with colour matching on so that
// the histogram script is measured too, and the final size at its default, for every size and
// colour format.
TEST(FrameSizes, EveryScriptKeepsLegalSizesForCommonClips) {
  TempDrives drives;
  int scripts = 0;
  int run = 0;
  // 4 inputs × 3 outputs × 128 flag sets gives 1536 runs, each checked at 4 sizes × 2 formats.
  for (int input = 0; input < 4; ++input) {
    for (int output = 0; output < 3; ++output) {
      // bits holds the seven flags, one per bit, from 1 (input half width) to 64 (deinterlace).
      for (int bits = 0; bits < 128; ++bits) {
        ConversionOptions o;
        o.RadioGroup_Input_Format = input;
        o.RadioGroup_Output_Format = output;
        o.RadioGroup_Colour_Match = 1;
        o.CheckBox_Input_HW = (bits & 1) != 0;
        o.CheckBox_Input_HH = (bits & 2) != 0;
        o.CheckBox_Output_HW = (bits & 4) != 0;
        o.CheckBox_Output_HH = (bits & 8) != 0;
        o.CheckBox_Input_SF = (bits & 16) != 0;
        o.CheckBox_Output_SF = (bits & 32) != 0;
        o.CheckBox_Output_DI = (bits & 64) != 0;
        o.CheckBox_change_final_HV = true;
        SCOPED_TRACE(describe(o));
        // A folder of its own for each run, so that only its own files are measured.
        const Written written = runOnce(drives, "C:\\r" + std::to_string(++run) + "\\", o);
        for (const auto& file : written.files) {
          scripts += lower(file.first).ends_with(".avs") ? 1 : 0;
        }
        for (const Clip& size : kSizes) {
          for (const Format format : kFormats) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " " +
                         formatName(format));
            EXPECT_EQ(sizeFaults(written.files, written.inputs, {size, format}),
                      std::vector<std::string>());
          }
        }
      }
    }
  }
  // More than 1500 scripts over 1536 runs shows that the runs did write scripts for the model to
  // measure.
  EXPECT_GT(scripts, 1500);
}

// The model follows the calls as AviSynth sizes them, and finds what it looks for.
TEST(FrameSizes, ModelFollowsTheCallsAndFindsIllegalSizes) {
  // Input names are given lower-cased, as sizeFaults compares them.
  const std::set<std::string> inputs = {"c:\\v\\a.avi"};
  // The lines of a 1080-line over-under file split into fields and halved in height before the
  // split: without rounding, each half has 135 lines.
  const std::map<std::string, std::string> unrounded = {
      {"C:\\v\\a_R.avs", "AVISource(\"a.avi\")\n"
                         "AssumeTFF()\n"
                         "SeparateFields()\n"
                         "ClipWidth = Width()\n"
                         "ClipHeight = Height()\n"
                         "K_Width = 2\n"
                         "K_Height = 1\n"
                         "Lanczos4Resize(ClipWidth*K_Width/2,ClipHeight*K_Height/2)\n"
                         "ClipHeight = Height()\n"
                         "Crop (0,Height/2,-0,-0)\n"}};
  // Traced at 1920x1080: SeparateFields gives 540 lines, the resize gives 1920x(540*1/2) =
  // 1920x270, and Crop at Height/2 = 135 leaves 135 lines. YV12 reports both the odd offset and
  // the odd height.
  EXPECT_EQ(sizeFaults(unrounded, inputs, {{1920, 1080}, Format::YV12}),
            (std::vector<std::string>{
                "c:\\v\\a_r.avs line 10 (Crop (0,Height/2,-0,-0)): crops at an odd offset 0,135",
                "c:\\v\\a_r.avs line 10 (Crop (0,Height/2,-0,-0)): crop gives 1920x135, an odd "
                "height in YV12"}));
  // YUY2 allows odd rows and offsets, so the model reports no fault for the same script.
  EXPECT_EQ(sizeFaults(unrounded, inputs, {{1920, 1080}, Format::YUY2}),
            std::vector<std::string>());

  // Three planted faults in a 720x576 YUY2 clip. a is 360x576 after Crop(0,0,-360,-0) and b is
  // 720x288 after CropBottom, so StackHorizontal mismatches heights and gives 1080x576. Width+1 is
  // then odd, and b.avi is not an input.
  const std::map<std::string, std::string> stacked = {
      {"C:\\v\\a_LR.avs", "AVISource(\"a.avi\")\n"
                          "ClipWidth = Width()\n"
                          "Crop (0,0,-ClipWidth/2,-0)\n"
                          "c01=Trim(last, 0, 0)\n"
                          "Overlay(c01, c01, mode=\"blend\", opacity=0.5)\n"
                          "a=last\n"
                          "AVISource(\"a.avi\")\n"
                          "CropBottom (Height/2)\n"
                          "b=last\n"
                          "StackHorizontal(a,b)\n"
                          "Lanczos4Resize(Width+1,Height)\n"
                          "AVISource(\"b.avi\")\n"}};
  // The Trim and Overlay lines add no fault, showing that size-keeping calls pass the clip through
  // unchanged.
  EXPECT_EQ(sizeFaults(stacked, inputs, {{720, 576}, Format::YUY2}),
            (std::vector<std::string>{
                "c:\\v\\a_lr.avs line 10 (StackHorizontal(a,b)): stacks views of different sizes",
                "c:\\v\\a_lr.avs line 11 (Lanczos4Resize(Width+1,Height)): resize gives 1081x576, "
                "an odd width",
                "c:\\v\\a_lr.avs line 12 (AVISource(\"b.avi\")): opens a clip of unknown size"}));
}

} // namespace
} // namespace qm::test
