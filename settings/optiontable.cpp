/*
 * Builds the compile-time table of every option a run has, one OptionRow per field of
 * ConversionOptions. Small constexpr helpers make a base row by kind (notStored, radio, combo,
 * presetChoice, flag, text, rate). Wrappers take that row and return a changed copy, so a table
 * entry is a nest of calls read innermost first. Static assertions check the table's rules during
 * the build, so a broken row stops compilation instead of surfacing at run time. The exported
 * functions only read the finished table: the whole span, a row found by its field, whether it is
 * stored, and a Rate's own range.
 */
#include "settings/optiontable.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace qm {
namespace {

using O = ConversionOptions;
using S = StoredKind;

// Item names in index order: a stored Radio or Combo value is an index into its list, so inserting
// or reordering items changes what an existing settings file means.
constexpr const char* kLayoutsIn[] = {"Separate L and R files", "Side-by-side (LR)",
                                      "Over-under (OU)", "Mono"};
// kLayoutWords pairs with these by position; cliNamesFit checks only that the counts match, not
// that the words line up.
constexpr const char* kLayoutsOut[] = {"Separate L and R files", "Side-by-side (LR)",
                                       "Over-under (OU)", "Mono"};
// The layouts as the command line names them.
constexpr const char* kLayoutWords[] = {"separate", "side-by-side", "over-under", "mono"};
// Ten items, so on load a stored frame-rate index is clamped into -1 .. 9, as StoredKind::Radio
// describes.
constexpr const char* kFrameRates[] = {
    "No change",           "11.988p (HALF FILM)", "12.5p (HALF PAL)",
    "14.985p (HALF NTSC)", "23.976p (FILM)",      "25p (PAL)",
    "29.97p (NTSC)",       "50p (DOUBLE PAL)",    "59.94p (DOUBLE NTSC)",
    "User defined"};
constexpr const char* kPitch[] = {"No change", "Change pitch"};
constexpr const char* kRepeat[] = {"No change",    "2 frames",   "2.5 frames",
                                   "3 frames",     "4 frames",   "1/2 frames",
                                   "1/2.5 frames", "1/3 frames", "1/4 frames"};
constexpr const char* kImport[] = {"AVISource (AVI files)", "DirectShowSource", "Pictures"};
constexpr const char* kBlend[] = {"No change", "Blend frames from video", "Time-lapse from video"};
constexpr const char* kColourMatch[] = {"No change", "Left", "Right"};
constexpr const char* kColour[] = {"Don't change", "YV12", "YUY2", "RGB24", "RGB32"};
// Used by a Combo row, so on load an index outside 0 .. 6 becomes -1 instead of being clamped; for
// example, a stored 7 reads as -1.
constexpr const char* kBlendNumber[] = {"2 frames",  "4 frames",  "8 frames",  "16 frames",
                                        "32 frames", "64 frames", "128 frames"};

// A control's text that the settings file does not hold.
constexpr OptionRow notStored(const char* name, std::string O::*field) {
  // Only name and field are set; kind stays None and section and key stay empty, which eachOnce
  // allows only before the first stored row.
  return {.name = name, .field = field};
}
// N is deduced from the array, so items becomes a span of exactly its length; a row cannot be
// given a list shorter or longer than its array.
template <std::size_t N>
constexpr OptionRow radio(const char* section, const char* key, int O::*field,
                          const char* const (&items)[N], const char* name, const char* what) {
  return {.name = name,
          .field = field,
          .kind = S::Radio,
          .section = section,
          .key = key,
          .what = what,
          .items = items};
}
template <std::size_t N>
constexpr OptionRow combo(const char* section, const char* key, int O::*field,
                          const char* const (&items)[N], const char* name, const char* what) {
  // Built from radio so both kinds fill the same fields; only the kind differs, which decides
  // whether an index outside the list is clamped or becomes -1.
  OptionRow row = radio(section, key, field, items, name, what);
  row.kind = S::Combo;
  return row;
}
constexpr OptionRow presetChoice(const char* section, const char* key, int O::*field,
                                 const char* name, const char* what) {
  // Leaves items empty because the preset list's length is known only after a load; presetItems is
  // what lets fieldFitsKind accept the empty list.
  return {.name = name,
          .field = field,
          .kind = S::Combo,
          .section = section,
          .key = key,
          .what = what,
          .presetItems = true};
}
constexpr OptionRow flag(const char* section, const char* key, bool O::*field, const char* name,
                         const char* what) {
  return {
      .name = name, .field = field, .kind = S::Flag, .section = section, .key = key, .what = what};
}
constexpr OptionRow text(const char* section, const char* key, std::string O::*field,
                         const char* name, const char* what) {
  return {
      .name = name, .field = field, .kind = S::Text, .section = section, .key = key, .what = what};
}
constexpr OptionRow rate(const char* section, const char* key, std::string O::*box,
                         std::int32_t O::*number, const char* name, const char* what) {
  // field is the text box whose text the save writes, and number is the int32 member that a load
  // fills strictly and the run reads; fieldFitsKind rejects a Rate without number.
  return {.name = name,
          .field = box,
          .kind = S::Rate,
          .section = section,
          .key = key,
          .what = what,
          .number = number};
}
constexpr OptionRow wholeNumber(OptionRow row) {
  // Marks a Text whose text conversions also read as a whole number; the stored kind stays Text.
  row.whole = true;
  return row;
}
constexpr OptionRow rateWithin(OptionRow row, std::int32_t minimum, std::int32_t maximum) {
  // The bounds matter only to a Rate: ownRange ignores them for other kinds, and reports them only
  // when one differs from the int32 limits left by OptionRow's defaults.
  row.minimum = minimum;
  row.maximum = maximum;
  return row;
}
// A unit-level setting: no control of its own shows it.
constexpr OptionRow unitLevel(OptionRow row) {
  // The row keeps its place in the save; only hasControl changes, so name is the setting's own
  // name rather than a control's.
  row.hasControl = false;
  return row;
}
constexpr OptionRow listedAfter(OptionRow row, OptionField anchor) {
  // Changes only where the key stands in the list of keys; listedAfterAStoredKey requires the
  // anchor to be a stored row that is not itself listed after another.
  row.listedAfter = anchor;
  return row;
}
// A flag of the command line that sets the stored flag of `row`.
constexpr OptionRow cliFlag(OptionRow row, const char* name, const char* help) {
  // Leaves cli.words empty, which cliNamesFit reads as a plain flag option and so requires the row
  // to be a Flag.
  row.cli = {.name = name, .help = help};
  return row;
}
// An option of the command line that takes one of `words` for the items of `row`.
template <std::size_t N>
constexpr OptionRow cliWord(OptionRow row, const char* name, const char* help,
                            const char* const (&words)[N], const char* wordIs) {
  // words must hold one entry per item of the row, in item order; wordIs names what a word is in
  // the message about a word that matches none.
  row.cli = {.name = name, .help = help, .words = words, .wordIs = wordIs};
  return row;
}

// Not-stored rows first, then stored rows in save order, so a new stored option goes at the end.
// FilePrefix, Edit_FR_Num, Edit_FR_Den and Label_ffmpeg are saved before DeshakePart2 but listed
// after it in the list of keys. Queue Jobs is the only row with its own range, 0 .. kMaxQueueJobs.
constexpr OptionRow kOptions[] = {
    // Not stored: every start begins with their defaults, or the preset fills them.
    notStored("Edit_import_picture_FR", &O::Edit_import_picture_FR),
    notStored("Edit_Offset", &O::Edit_Offset),
    notStored("Edit_Prefix", &O::Edit_Prefix),
    notStored("Edit_coding_presets", &O::Edit_coding_presets),
    notStored("Edit_preset_name", &O::Edit_preset_name),
    notStored("Edit_Video_Extension", &O::Edit_Video_Extension),
    notStored("Edit_vcf_deint", &O::Edit_vcf_deint),
    notStored("Edit_vcf_separate", &O::Edit_vcf_separate),
    notStored("Edit_vcf_LR", &O::Edit_vcf_LR),

    // Stored, in the order of the save.
    cliWord(radio("Input", "Format", &O::RadioGroup_Input_Format, kLayoutsIn,
                  "RadioGroup_Input_Format", "the layout of the input files"),
            "--input",
            "Layout of the input files: separate, side-by-side, over-under or mono (default: the "
            "settings')",
            kLayoutWords, "layout"),
    radio("Frames", "Progressive Frame Rates", &O::RadioGroup_FrameRates, kFrameRates,
          "RadioGroup_FrameRates", "the output frame rate"),
    radio("Frames", "Pitch", &O::RadioGroup_Pitch, kPitch, "RadioGroup_Pitch",
          "what happens to the sound when the frame rate changes"),
    cliWord(
        radio("Output", "Format", &O::RadioGroup_Output_Format, kLayoutsOut,
              "RadioGroup_Output_Format", "the layout of the output"),
        "--output",
        "Layout of the output: separate, side-by-side, over-under or mono (default: the settings')",
        kLayoutWords, "layout"),
    radio("Frames", "Repeat", &O::RadioGroup_Repeat, kRepeat, "RadioGroup_Repeat",
          "repeat or skip frames"),
    radio("Input", "Import Options", &O::RadioGroup_Import_Options, kImport,
          "RadioGroup_Import_Options", "how AviSynth opens the input files"),
    radio("Frames", "Blend", &O::RadioGroup_Blend_TL, kBlend, "RadioGroup_Blend_TL",
          "blend frames or make a time-lapse"),
    radio("Output", "ColourMatch", &O::RadioGroup_Colour_Match, kColourMatch,
          "RadioGroup_Colour_Match", "match the colours of one view to the other"),
    cliFlag(flag("Input", "Half Width", &O::CheckBox_Input_HW, "CheckBox_Input_HW",
                 "the input is squeezed to half its width"),
            "--input-half-width", "The input is squeezed to half its width"),
    cliFlag(flag("Input", "Half Height", &O::CheckBox_Input_HH, "CheckBox_Input_HH",
                 "the input is squeezed to half its height"),
            "--input-half-height", "The input is squeezed to half its height"),
    flag("Input", "Separate Fields", &O::CheckBox_Input_SF, "CheckBox_Input_SF",
         "the input holds separate fields"),
    flag("Input", "MVC Reference", &O::CheckBox_MVC_Ref, "CheckBox_MVC_Ref",
         "the chosen files are MVC recordings; their separated files are used"),
    flag("Output", "Deint", &O::CheckBox_Output_DI, "CheckBox_Output_DI",
         "deinterlace with VirtualDub"),
    flag("Output", "DeintPhase", &O::CheckBox_Output_DI_Phase, "CheckBox_Output_DI_Phase",
         "only the deinterlace phase"),
    cliFlag(flag("Output", "Half Width", &O::CheckBox_Output_HW, "CheckBox_Output_HW",
                 "squeeze the output to half its width"),
            "--output-half-width", "Squeeze the output to half its width"),
    cliFlag(flag("Output", "Half Height", &O::CheckBox_Output_HH, "CheckBox_Output_HH",
                 "squeeze the output to half its height"),
            "--output-half-height", "Squeeze the output to half its height"),
    flag("Output", "Separate Fields", &O::CheckBox_Output_SF, "CheckBox_Output_SF",
         "separate the fields of the output"),
    flag("Output", "Execute VirtualDub", &O::CheckBox_Execute_VD, "CheckBox_Execute_VD",
         "start VirtualDub on the job lists"),
    flag("Output", "Use Two VirtualDubs", &O::CheckBox_2VD, "CheckBox_2VD",
         "share the jobs between two VirtualDubs"),
    flag("Output", "H Mirror L", &O::CheckBox_HML, "CheckBox_HML",
         "mirror the left view horizontally"),
    flag("Output", "V Mirror L", &O::CheckBox_VML, "CheckBox_VML",
         "mirror the left view vertically"),
    flag("Output", "H Mirror R", &O::CheckBox_HMR, "CheckBox_HMR",
         "mirror the right view horizontally"),
    flag("Output", "V Mirror R", &O::CheckBox_VMR, "CheckBox_VMR",
         "mirror the right view vertically"),
    cliFlag(flag("Output", "MakeVDJobs", &O::CheckBox_VD_MakeJobs, "CheckBox_VD_MakeJobs",
                 "write the VirtualDub job lists"),
            "--make-job-lists", "Write the VirtualDub job lists (\"Make VirtualDub Job file(s)\")"),
    cliFlag(flag("Output", "Makeffmpeg", &O::CheckBox_ffmpeg_make, "CheckBox_ffmpeg_make",
                 "write the ffmpeg batch file"),
            "--make-batch-file", "Write the ffmpeg batch file (\"Make ffmpeg *.bat file\")"),
    flag("Output", "Execute FFmpeg", &O::CheckBox_Execute_ffmpeg, "CheckBox_Execute_ffmpeg",
         "start the batch file"),
    flag("Output", "Change Resolution", &O::CheckBox_change_final_HV, "CheckBox_change_final_HV",
         "resize each view to Final H by Final V"),
    flag("Frames", "180", &O::CheckBox_180, "CheckBox_180", "blend to a 180 degree shutter angle"),
    flag("Frames", "Blend Right Sound", &O::CheckBox_Blend_RightSound, "CheckBox_Blend_RightSound",
         "blend with the right view's sound"),
    flag("Input", "Deshaker", &O::CheckBox_Deshake, "CheckBox_Deshake",
         "stabilise with the Deshaker plug-in in two passes"),
    flag("Output", "Reverse", &O::CheckBox_Reverse_LR, "CheckBox_Reverse_LR",
         "swap the left and right views"),
    combo("Output", "Colour", &O::ComboBox_Colour, kColour, "ComboBox_Colour",
          "the output colour space"),
    presetChoice("Output", "Codec", &O::ComboBox_FF_codec, "ComboBox_FF_codec",
                 "the encoder preset, by its place in the preset file"),
    combo("Frames", "BlendNumber", &O::ComboBox_Blend, kBlendNumber, "ComboBox_Blend",
          "how many frames are blended"),
    wholeNumber(text("Input", "Audio Frames", &O::Edit_Audio_Frames_Cut, "Edit_Audio_Frames_Cut",
                     "audio frames cut at the end")),
    text("Output", "Blur", &O::Edit_Blur, "Edit_Blur", "blur after the resize"),
    unitLevel(text("File", "Path Left", &O::PathLeft, "PathLeft",
                   "the folder the left input dialog opens in")),
    unitLevel(text("File", "Path Right", &O::PathRight, "PathRight",
                   "the folder the right input dialog opens in")),
    unitLevel(text("File", "VCF separate", &O::VcfSeparatePath, "VcfSeparatePath",
                   "VirtualDub settings for separate output")),
    unitLevel(text("File", "VCF deint", &O::VcfDeintPath, "VcfDeintPath",
                   "VirtualDub settings for deinterlacing")),
    unitLevel(text("File", "VCF LR", &O::VcfLRPath, "VcfLRPath",
                   "VirtualDub settings for side-by-side and over-under output")),
    text("File", "VirtualDub No2", &O::Edit_VD2, "Edit_VD2", "the second VirtualDub.exe"),
    listedAfter(unitLevel(text("File", "Prefix", &O::FilePrefix, "FilePrefix",
                               "put in front of every output name")),
                &O::DeshakePart2),
    listedAfter(rate("Final", "User FR Num", &O::Edit_FR_Num, &O::UserFrNum, "Edit_FR_Num",
                     "numerator of the user-defined frame rate"),
                &O::DeshakePart2),
    listedAfter(rate("Final", "User FR Den", &O::Edit_FR_Den, &O::UserFrDen, "Edit_FR_Den",
                     "denominator of the user-defined frame rate"),
                &O::DeshakePart2),
    listedAfter(text("File", "ffmpeg location", &O::Label_ffmpeg, "Label_ffmpeg",
                     "ffmpeg.exe (empty: the one on the PATH)"),
                &O::DeshakePart2),
    text("Output", "Final H", &O::Edit_final_H, "Edit_final_H", "the final width of one view"),
    text("Output", "Final V", &O::Edit_final_V, "Edit_final_V", "the final height of one view"),
    text("Input", "Deshaker Dir", &O::Label_VDub_Plugin, "Label_VDub_Plugin",
         "the Deshaker plug-in file (Deshaker.vdf)"),
    unitLevel(text("File", "Deshake Part 1a", &O::DeshakePart1a, "DeshakePart1a",
                   "Deshaker settings of pass 1")),
    unitLevel(text("File", "Deshake Part 1b", &O::DeshakePart1b, "DeshakePart1b",
                   "Deshaker settings of pass 2")),
    unitLevel(text("File", "Deshake Part 2", &O::DeshakePart2, "DeshakePart2",
                   "Deshaker settings of both passes")),
    flag("Input", "Deshaker Both Eyes", &O::CheckBox_Deshake_Alike, "CheckBox_Deshake_Alike",
         "stabilise both views alike, from the left view's motion"),
    flag("Output", "Encode Queue", &O::CheckBox_Encode_Queue, "CheckBox_Encode_Queue",
         "encode through the queue instead of starting the batch file and VirtualDub"),
    rateWithin(rate("Output", "Queue Jobs", &O::Edit_Queue_Jobs, &O::QueueJobs, "Edit_Queue_Jobs",
                    "encodes at once (0: one per core)"),
               0, kMaxQueueJobs),
    flag("Input", "Offset Per Pair", &O::CheckBox_Offset_Per_Pair, "CheckBox_Offset_Per_Pair",
         "find each pair's own offset from its sound or pictures"),
};

// What the table must hold, checked when the program is built.

constexpr bool fieldFitsKind(const OptionRow& row) {
  // Checks that the variant alternative matches the kind: an index needs an int member plus items
  // or presetItems, and a Rate needs a string box plus number. A None row needs only some field.
  switch (row.kind) {
  case S::None:
    return !std::holds_alternative<std::monostate>(row.field);
  case S::Radio:
  case S::Combo:
    return std::holds_alternative<int O::*>(row.field) && (row.presetItems || !row.items.empty());
  case S::Flag:
    return std::holds_alternative<bool O::*>(row.field);
  case S::Text:
    return std::holds_alternative<std::string O::*>(row.field);
  case S::Rate:
    return std::holds_alternative<std::string O::*>(row.field) && row.number != nullptr;
  }
  // Reached only by a kind value outside the listed enumerators, which then fails the check.
  return false;
}
// all_of runs over the constexpr table during compilation; a row that fails stops the build,
// though the message does not say which row.
static_assert(std::ranges::all_of(kOptions, fieldFitsKind));

constexpr char lower(char c) {
  // Only ASCII capitals are folded; every other byte compares unchanged.
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr bool sameName(std::string_view a, std::string_view b) {
  // Equal length first, then a letter-case-blind byte comparison, so "Input" and "INPUT" count as
  // the same section.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

// Each field and each name once, each stored key once (as the file compares them, letter case
// aside), a stored option with its section, key and words, and none before an option not stored.
constexpr bool eachOnce() {
  // Becomes true at the first stored row; after that a None row fails, which keeps every
  // not-stored row ahead of the stored ones.
  bool stored = false;
  for (std::size_t i = 0; i < std::size(kOptions); ++i) {
    const OptionRow& row = kOptions[i];
    // The ternary picks the check by kind: a None row fails only after a stored row, and a stored
    // row fails when its section, key or description is empty.
    if (row.kind == S::None ? stored
                            : *row.section == '\0' || *row.key == '\0' || *row.what == '\0') {
      return false;
    }
    stored = row.kind != S::None;
    // Compares each row with every later row, so each pair is checked once and the loop grows with
    // the square of the table's size.
    for (std::size_t j = i + 1; j < std::size(kOptions); ++j) {
      const OptionRow& other = kOptions[j];
      // Fields and names must differ for every pair. Section and key are compared only when the
      // first row is stored, because two None rows share the empty section and key and would
      // otherwise always collide.
      if (row.field == other.field || std::string_view(row.name) == other.name ||
          (stored && sameName(row.section, other.section) && sameName(row.key, other.key))) {
        return false;
      }
    }
  }
  return true;
}
static_assert(eachOnce());

// A key listed after another is stored, and so is the key it follows, which stands at its own
// place.
constexpr bool listedAfterAStoredKey() {
  for (const OptionRow& row : kOptions) {
    if (std::holds_alternative<std::monostate>(row.listedAfter)) {
      continue;
    }
    // find compares by field, so the anchor is the row holding the named member. A missing anchor,
    // an unstored row or anchor, or an anchor that is listed after another key fails, which keeps
    // every chain one step long.
    const auto anchor = std::ranges::find(kOptions, row.listedAfter, &OptionRow::field);
    if (row.kind == S::None || anchor == std::end(kOptions) || anchor->kind == S::None ||
        !std::holds_alternative<std::monostate>(anchor->listedAfter)) {
      return false;
    }
  }
  return true;
}
static_assert(listedAfterAStoredKey());

// A command-line flag sets a stored flag; a command-line word names an item of a stored index.
constexpr bool cliNamesFit() {
  for (const OptionRow& row : kOptions) {
    if (row.cli.name == nullptr) {
      continue;
    }
    // An empty words list means a plain flag option, which must set a Flag. Otherwise the row must
    // be an index with exactly one word per item and a non-empty wordIs; for example, --input has
    // four words for four layout items.
    const bool fits = row.cli.words.empty()
                          ? row.kind == S::Flag
                          : (row.kind == S::Radio || row.kind == S::Combo) &&
                                row.cli.words.size() == row.items.size() && *row.cli.wordIs != '\0';
    // substr of a name shorter than two characters yields the whole name, which then fails the
    // comparison with "--".
    if (!fits || std::string_view(row.cli.name).substr(0, 2) != "--") {
      return false;
    }
  }
  return true;
}
static_assert(cliNamesFit());

} // namespace

std::span<const OptionRow> optionTable() {
  // The span views the static table, so it stays valid for the whole program.
  return kOptions;
}

const OptionRow* optionRowOf(const OptionField& field) {
  // An empty field returns null at once. Otherwise a linear search by field returns the first
  // match, which eachOnce makes the only one.
  if (std::holds_alternative<std::monostate>(field)) {
    return nullptr;
  }
  const auto row = std::ranges::find(kOptions, field, &OptionRow::field);
  return row == std::end(kOptions) ? nullptr : row;
}

bool isStored(const OptionRow& row) {
  // None is the only kind the settings file does not hold.
  return row.kind != StoredKind::None;
}

std::optional<std::pair<std::int32_t, std::int32_t>> ownRange(const OptionRow& row) {
  // Either bound differing from its int32 default is enough, so only a rateWithin row reports a
  // range; Queue Jobs yields (0, kMaxQueueJobs).
  if (row.kind == StoredKind::Rate && (row.minimum != std::numeric_limits<std::int32_t>::min() ||
                                       row.maximum != std::numeric_limits<std::int32_t>::max())) {
    return std::pair(row.minimum, row.maximum);
  }
  return std::nullopt;
}

} // namespace qm
