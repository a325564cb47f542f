#include "settings/settingsfile.h"

#include "platform/error.h"
#include "platform/strictint.h"
#include "platform/winpath.h"
#include "settings/settingsio.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <limits>
#include <numeric>
#include <optional>

namespace qm {
namespace {

using O = ConversionOptions;

enum class Kind {
  Radio, // an item index, clamped into -1 .. last item
  Combo, // an item index, -1 when outside the list
  Flag,
  Text,
  Rate, // read strictly into an integer, written from the box that feeds it
};

// Items of the Combo whose list is the preset list, known only at load time.
constexpr int kPresetItems = 0;

// One stored option. The table below lists them in the order the load applies them; `saveAt` is
// the position in the order the save writes them, which fixes the layout of a new file.
// `control` is the window's control (or unit-level setting) the key is applied to, `what` says
// in a few words what it does, and `itemNames` names the items of an index, in order.
struct StoredKey {
  const char* section;
  const char* name;
  Kind kind;
  int saveAt;
  const char* control;
  const char* what;
  int O::*index = nullptr;
  int items = 0;
  const char* const* itemNames = nullptr;
  bool O::*flag = nullptr;
  std::string O::*text = nullptr;
  std::int32_t O::*number = nullptr;
  // A Rate's range; a key of its own range names itself in the message of a value outside it.
  std::int32_t minimum = std::numeric_limits<std::int32_t>::min();
  std::int32_t maximum = std::numeric_limits<std::int32_t>::max();
  // A Text that every conversion reads as a whole number as well.
  bool whole = false;
};

constexpr const char* kLayoutsIn[] = {"Separate L and R files", "Side-by-side (LR)",
                                      "Over-under (OU)", "Mono"};
constexpr const char* kLayoutsOut[] = {"Separate L and R files", "Side-by-side (LR)",
                                       "Over-under (OU)", "Mono"};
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
constexpr const char* kBlendNumber[] = {"2 frames",  "4 frames",  "8 frames",  "16 frames",
                                        "32 frames", "64 frames", "128 frames"};

template <std::size_t N>
constexpr StoredKey radio(const char* section, const char* name, int saveAt, int O::*field,
                          const char* const (&items)[N], const char* control, const char* what) {
  return {section, name, Kind::Radio, saveAt, control, what, field, static_cast<int>(N), items};
}
template <std::size_t N>
constexpr StoredKey combo(const char* section, const char* name, int saveAt, int O::*field,
                          const char* const (&items)[N], const char* control, const char* what) {
  return {section, name, Kind::Combo, saveAt, control, what, field, static_cast<int>(N), items};
}
constexpr StoredKey presetChoice(const char* section, const char* name, int saveAt, int O::*field,
                                 const char* control, const char* what) {
  return {section, name, Kind::Combo, saveAt, control, what, field, kPresetItems};
}
constexpr StoredKey flag(const char* section, const char* name, int saveAt, bool O::*field,
                         const char* control, const char* what) {
  return {section, name, Kind::Flag, saveAt, control, what, nullptr, 0, nullptr, field};
}
constexpr StoredKey text(const char* section, const char* name, int saveAt, std::string O::*field,
                         const char* control, const char* what) {
  return {section, name, Kind::Text, saveAt, control, what, nullptr, 0, nullptr, nullptr, field};
}
constexpr StoredKey rate(const char* section, const char* name, int saveAt, std::string O::*box,
                         std::int32_t O::*number, const char* control, const char* what) {
  return {section, name, Kind::Rate, saveAt,  control, what,
          nullptr, 0,    nullptr,    nullptr, box,     number};
}
constexpr StoredKey wholeNumber(StoredKey key) {
  key.whole = true;
  return key;
}
constexpr StoredKey rateWithin(StoredKey key, std::int32_t minimum, std::int32_t maximum) {
  key.minimum = minimum;
  key.maximum = maximum;
  return key;
}

// Sized by its rows, so that a new key is one row.
constexpr auto kKeys = std::to_array<StoredKey>({
    radio("Input", "Format", 1, &O::RadioGroup_Input_Format, kLayoutsIn, "RadioGroup_Input_Format",
          "the layout of the input files"),
    radio("Frames", "Progressive Frame Rates", 2, &O::RadioGroup_FrameRates, kFrameRates,
          "RadioGroup_FrameRates", "the output frame rate"),
    radio("Frames", "Pitch", 3, &O::RadioGroup_Pitch, kPitch, "RadioGroup_Pitch",
          "what happens to the sound when the frame rate changes"),
    radio("Output", "Format", 4, &O::RadioGroup_Output_Format, kLayoutsOut,
          "RadioGroup_Output_Format", "the layout of the output"),
    radio("Frames", "Repeat", 5, &O::RadioGroup_Repeat, kRepeat, "RadioGroup_Repeat",
          "repeat or skip frames"),
    radio("Input", "Import Options", 6, &O::RadioGroup_Import_Options, kImport,
          "RadioGroup_Import_Options", "how AviSynth opens the input files"),
    radio("Frames", "Blend", 7, &O::RadioGroup_Blend_TL, kBlend, "RadioGroup_Blend_TL",
          "blend frames or make a time-lapse"),
    radio("Output", "ColourMatch", 8, &O::RadioGroup_Colour_Match, kColourMatch,
          "RadioGroup_Colour_Match", "match the colours of one view to the other"),
    flag("Input", "Half Width", 9, &O::CheckBox_Input_HW, "CheckBox_Input_HW",
         "the input is squeezed to half its width"),
    flag("Input", "Half Height", 10, &O::CheckBox_Input_HH, "CheckBox_Input_HH",
         "the input is squeezed to half its height"),
    flag("Input", "Separate Fields", 11, &O::CheckBox_Input_SF, "CheckBox_Input_SF",
         "the input holds separate fields"),
    flag("Input", "MVC Reference", 12, &O::CheckBox_MVC_Ref, "CheckBox_MVC_Ref",
         "the chosen files are MVC recordings; their separated files are used"),
    flag("Output", "Deint", 13, &O::CheckBox_Output_DI, "CheckBox_Output_DI",
         "deinterlace with VirtualDub"),
    flag("Output", "DeintPhase", 14, &O::CheckBox_Output_DI_Phase, "CheckBox_Output_DI_Phase",
         "only the deinterlace phase"),
    flag("Output", "Half Width", 15, &O::CheckBox_Output_HW, "CheckBox_Output_HW",
         "squeeze the output to half its width"),
    flag("Output", "Half Height", 16, &O::CheckBox_Output_HH, "CheckBox_Output_HH",
         "squeeze the output to half its height"),
    flag("Output", "Separate Fields", 17, &O::CheckBox_Output_SF, "CheckBox_Output_SF",
         "separate the fields of the output"),
    flag("Output", "Execute VirtualDub", 18, &O::CheckBox_Execute_VD, "CheckBox_Execute_VD",
         "start VirtualDub on the job lists"),
    flag("Output", "Use Two VirtualDubs", 19, &O::CheckBox_2VD, "CheckBox_2VD",
         "share the jobs between two VirtualDubs"),
    flag("Output", "H Mirror L", 20, &O::CheckBox_HML, "CheckBox_HML",
         "mirror the left view horizontally"),
    flag("Output", "V Mirror L", 21, &O::CheckBox_VML, "CheckBox_VML",
         "mirror the left view vertically"),
    flag("Output", "H Mirror R", 22, &O::CheckBox_HMR, "CheckBox_HMR",
         "mirror the right view horizontally"),
    flag("Output", "V Mirror R", 23, &O::CheckBox_VMR, "CheckBox_VMR",
         "mirror the right view vertically"),
    flag("Output", "MakeVDJobs", 24, &O::CheckBox_VD_MakeJobs, "CheckBox_VD_MakeJobs",
         "write the VirtualDub job lists"),
    flag("Output", "Makeffmpeg", 25, &O::CheckBox_ffmpeg_make, "CheckBox_ffmpeg_make",
         "write the ffmpeg batch file"),
    flag("Output", "Execute FFmpeg", 26, &O::CheckBox_Execute_ffmpeg, "CheckBox_Execute_ffmpeg",
         "start the batch file"),
    flag("Output", "Change Resolution", 27, &O::CheckBox_change_final_HV,
         "CheckBox_change_final_HV", "resize each view to Final H by Final V"),
    flag("Frames", "180", 28, &O::CheckBox_180, "CheckBox_180",
         "blend to a 180 degree shutter angle"),
    flag("Frames", "Blend Right Sound", 29, &O::CheckBox_Blend_RightSound,
         "CheckBox_Blend_RightSound", "blend with the right view's sound"),
    flag("Input", "Deshaker", 30, &O::CheckBox_Deshake, "CheckBox_Deshake",
         "stabilise with the Deshaker plug-in in two passes"),
    flag("Output", "Reverse", 31, &O::CheckBox_Reverse_LR, "CheckBox_Reverse_LR",
         "swap the left and right views"),
    combo("Output", "Colour", 32, &O::ComboBox_Colour, kColour, "ComboBox_Colour",
          "the output colour space"),
    presetChoice("Output", "Codec", 33, &O::ComboBox_FF_codec, "ComboBox_FF_codec",
                 "the encoder preset, by its place in the preset file"),
    combo("Frames", "BlendNumber", 34, &O::ComboBox_Blend, kBlendNumber, "ComboBox_Blend",
          "how many frames are blended"),
    wholeNumber(text("Input", "Audio Frames", 35, &O::Edit_Audio_Frames_Cut,
                     "Edit_Audio_Frames_Cut", "audio frames cut at the end")),
    text("Output", "Blur", 36, &O::Edit_Blur, "Edit_Blur", "blur after the resize"),
    text("File", "Path Left", 37, &O::PathLeft, "PathLeft",
         "the folder the left input dialog opens in"),
    text("File", "Path Right", 38, &O::PathRight, "PathRight",
         "the folder the right input dialog opens in"),
    text("File", "VCF separate", 39, &O::VcfSeparatePath, "VcfSeparatePath",
         "VirtualDub settings for separate output"),
    text("File", "VCF deint", 40, &O::VcfDeintPath, "VcfDeintPath",
         "VirtualDub settings for deinterlacing"),
    text("File", "VCF LR", 41, &O::VcfLRPath, "VcfLRPath",
         "VirtualDub settings for side-by-side and over-under output"),
    text("File", "VirtualDub No2", 42, &O::Edit_VD2, "Edit_VD2", "the second VirtualDub.exe"),
    text("Output", "Final H", 47, &O::Edit_final_H, "Edit_final_H", "the final width of one view"),
    text("Output", "Final V", 48, &O::Edit_final_V, "Edit_final_V", "the final height of one view"),
    text("Input", "Deshaker Dir", 49, &O::Label_VDub_Plugin, "Label_VDub_Plugin",
         "the Deshaker plug-in file (Deshaker.vdf)"),
    text("File", "Deshake Part 1a", 50, &O::DeshakePart1a, "DeshakePart1a",
         "Deshaker settings of pass 1"),
    text("File", "Deshake Part 1b", 51, &O::DeshakePart1b, "DeshakePart1b",
         "Deshaker settings of pass 2"),
    text("File", "Deshake Part 2", 52, &O::DeshakePart2, "DeshakePart2",
         "Deshaker settings of both passes"),
    text("File", "Prefix", 43, &O::FilePrefix, "FilePrefix", "put in front of every output name"),
    rate("Final", "User FR Num", 44, &O::Edit_FR_Num, &O::UserFrNum, "Edit_FR_Num",
         "numerator of the user-defined frame rate"),
    rate("Final", "User FR Den", 45, &O::Edit_FR_Den, &O::UserFrDen, "Edit_FR_Den",
         "denominator of the user-defined frame rate"),
    text("File", "ffmpeg location", 46, &O::Label_ffmpeg, "Label_ffmpeg",
         "ffmpeg.exe (empty: the one on the PATH)"),
    flag("Input", "Deshaker Both Eyes", 53, &O::CheckBox_Deshake_Alike, "CheckBox_Deshake_Alike",
         "stabilise both views alike, from the left view's motion"),
    flag("Output", "Encode Queue", 54, &O::CheckBox_Encode_Queue, "CheckBox_Encode_Queue",
         "encode through the queue instead of starting the batch file and VirtualDub"),
    rateWithin(rate("Output", "Queue Jobs", 55, &O::Edit_Queue_Jobs, &O::QueueJobs,
                    "Edit_Queue_Jobs", "encodes at once (0: one per core)"),
               0, kMaxQueueJobs),
    flag("Input", "Offset Per Pair", 56, &O::CheckBox_Offset_Per_Pair, "CheckBox_Offset_Per_Pair",
         "find each pair's own offset from its sound or pictures"),
});

int clampRadio(int value, int items) {
  return std::clamp(value, -1, items - 1);
}

int checkCombo(int value, int items) {
  return value >= 0 && value < items ? value : -1;
}

bool hasOwnRange(const StoredKey& key) {
  return key.minimum != std::numeric_limits<std::int32_t>::min() ||
         key.maximum != std::numeric_limits<std::int32_t>::max();
}

std::optional<std::string> outOfRange(const StoredKey& key, const std::string& value);

// Applies one key of `ini` to `options`; `defaults` holds the value of every absent key.
void loadKey(const StoredKey& key, const IniFile& ini, const O& defaults,
             const SettingsContext& context, O& options, std::vector<std::string>& messages) {
  switch (key.kind) {
  case Kind::Radio:
    options.*key.index = clampRadio(ini.readInteger(key.section, key.name, 0), key.items);
    break;
  case Kind::Combo:
    options.*key.index = checkCombo(ini.readInteger(key.section, key.name, 0),
                                    key.items == kPresetItems ? context.presetCount : key.items);
    break;
  case Kind::Flag:
    options.*key.flag = ini.readBool(key.section, key.name, false);
    break;
  case Kind::Text:
    options.*key.text = ini.readString(key.section, key.name, defaults.*key.text);
    break;
  case Kind::Rate: {
    const std::string value =
        ini.readString(key.section, key.name, std::to_string(defaults.*key.number));
    std::int32_t number = 0;
    if (tryParseStrictInt(value, number) && number >= key.minimum && number <= key.maximum) {
      options.*key.number = number;
      options.*key.text = std::to_string(number);
    } else {
      // The number keeps its value; the box shows the rejected text, so the user sees what the
      // file holds and the next save keeps it rather than overwriting it unseen. The frame-rate
      // boxes say it as every strict number does; a key with a range of its own names itself.
      messages.push_back(hasOwnRange(key) ? *outOfRange(key, value)
                                          : "'" + value + "' is not a valid integer value");
      options.*key.text = value;
    }
    break;
  }
  }
}

void saveKey(const StoredKey& key, const O& options, const std::string& path, IniFile& ini) {
  switch (key.kind) {
  case Kind::Radio:
  case Kind::Combo:
    ini.writeInteger(key.section, key.name, options.*key.index);
    break;
  case Kind::Flag:
    ini.writeBool(key.section, key.name, options.*key.flag);
    break;
  case Kind::Text:
  case Kind::Rate:
    if (settingsio::holdsLineBreak(options.*key.text)) {
      throw UserError("Unable to write to " + path + ": the value of \"" + key.name +
                      "\" holds a line break, which the file cannot store.");
    }
    ini.writeString(key.section, key.name, options.*key.text);
    break;
  }
}

// The boxes that show a stored unit-level setting show what was loaded.
void showInBoxes(O& options) {
  options.Edit_vcf_separate = options.VcfSeparatePath;
  options.Edit_vcf_deint = options.VcfDeintPath;
  options.Edit_vcf_LR = options.VcfLRPath;
  options.Edit_Prefix = options.FilePrefix;
}

constexpr const char* kSections[] = {"Input", "Frames", "Output", "File", "Final"};

bool sameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string keyName(const StoredKey& key) {
  return std::string("[") + key.section + "] " + key.name;
}

std::string itemName(const StoredKey& key, int index) {
  if (index < 0 || key.itemNames == nullptr || index >= key.items) {
    return "no item";
  }
  return key.itemNames[index];
}

// The values a key takes, in words.
std::string allowedValues(const StoredKey& key) {
  switch (key.kind) {
  case Kind::Radio:
  case Kind::Combo: {
    if (key.items == kPresetItems) {
      return "a whole number: the place of a preset in the preset file, from 0 (-1: none)";
    }
    std::string text = "0 to " + std::to_string(key.items - 1) + " (";
    for (int i = 0; i < key.items; ++i) {
      text += (i > 0 ? ", " : "") + std::to_string(i) + " " + key.itemNames[i];
    }
    return text + ")";
  }
  case Kind::Flag:
    return "0 or 1";
  case Kind::Text:
    return key.whole ? "a whole number, written into the scripts as typed" : "a text on one line";
  case Kind::Rate:
    if (hasOwnRange(key)) {
      return "a whole number from " + std::to_string(key.minimum) + " to " +
             std::to_string(key.maximum);
    }
    return "a whole number";
  }
  return {};
}

std::string defaultValue(const StoredKey& key, const O& defaults) {
  switch (key.kind) {
  case Kind::Radio:
  case Kind::Combo:
    return "0";
  case Kind::Flag:
    return "0";
  case Kind::Text:
    if (key.text == &O::PathLeft || key.text == &O::PathRight) {
      return "the program's folder";
    }
    return "\"" + defaults.*key.text + "\"";
  case Kind::Rate:
    return std::to_string(defaults.*key.number);
  }
  return {};
}

const char* typeName(Kind kind) {
  switch (kind) {
  case Kind::Radio:
  case Kind::Combo:
    return "index";
  case Kind::Flag:
    return "flag";
  case Kind::Text:
    return "text";
  case Kind::Rate:
    return "integer";
  }
  return "";
}

// The reason `value` is not one `key` takes, or nothing when it is.
std::optional<std::string> outOfRange(const StoredKey& key, const std::string& value) {
  std::int32_t number = 0;
  const bool whole = tryParseStrictInt(value, number);
  switch (key.kind) {
  case Kind::Radio:
  case Kind::Combo:
    if (key.items == kPresetItems ? whole && number >= -1
                                  : whole && number >= 0 && number < key.items) {
      return std::nullopt;
    }
    break;
  case Kind::Flag:
    if (value == "0" || value == "1") {
      return std::nullopt;
    }
    break;
  case Kind::Text:
    if (key.whole ? whole : !settingsio::holdsLineBreak(value)) {
      return std::nullopt;
    }
    break;
  case Kind::Rate:
    if (whole && number >= key.minimum && number <= key.maximum) {
      return std::nullopt;
    }
    break;
  }
  return keyName(key) + " takes " + allowedValues(key) + ", not '" + value + "'";
}

// How many letters must be put in, taken out or changed to turn `a` into `b`, letter case aside.
std::size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), std::size_t{0});
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The stored key nearest to SECTION.KEY as given, when one is near enough to be a slip: a few
// letters off, or the right key under another section.
std::optional<std::string> nearestKey(const std::string& section, const std::string& name) {
  const std::string given = section + "." + name;
  const std::size_t most = std::max<std::size_t>(1, std::min<std::size_t>(3, given.size() / 4));
  std::optional<std::string> nearest;
  std::size_t best = most + 1;
  for (const StoredKey& key : kKeys) {
    const std::string candidate = std::string(key.section) + "." + key.name;
    const std::size_t distance = sameName(key.name, name) ? 1 : editDistance(given, candidate);
    if (distance < best) {
      best = distance;
      nearest = candidate;
    }
  }
  return nearest;
}

} // namespace

KeySetting ParseKeySetting(const std::string& assignment) {
  const auto dot = assignment.find('.');
  const auto equals = assignment.find('=');
  if (dot == std::string::npos || equals == std::string::npos || dot > equals) {
    throw UserError("'" + assignment +
                    "' is not SECTION.KEY=VALUE (for example Output.Format=1); quillmere-cli "
                    "keys lists every key");
  }
  const std::string section = assignment.substr(0, dot);
  const std::string name = assignment.substr(dot + 1, equals - dot - 1);
  const std::string value = assignment.substr(equals + 1);
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    if (sameName(kKeys[i].section, section) && sameName(kKeys[i].name, name)) {
      if (const auto reason = outOfRange(kKeys[i], value)) {
        throw UserError(*reason);
      }
      return {i, value};
    }
  }
  const auto nearest = nearestKey(section, name);
  throw UserError("there is no key [" + section + "] " + name + "; " +
                  (nearest ? "did you mean " + *nearest + "? " : std::string()) +
                  "quillmere-cli keys lists every key");
}

void ApplyKeySetting(const KeySetting& setting, ConversionOptions& options,
                     const SettingsContext& context) {
  const StoredKey& key = kKeys.at(setting.key);
  if (key.kind == Kind::Combo && key.items == kPresetItems) {
    const int index = parseStrictInt(setting.value);
    if (index >= context.presetCount) {
      throw UserError(keyName(key) + "=" + setting.value +
                      " names no preset: the preset file "
                      "holds " +
                      std::to_string(context.presetCount));
    }
  }
  IniFile ini;
  ini.writeString(key.section, key.name, setting.value);
  std::vector<std::string> messages;
  loadKey(key, ini, optionsAtStart(context.exeFolder), context, options, messages);
  showInBoxes(options);
}

namespace {

// The values of `ini` that the load reads otherwise (see LoadSettingsAndWarnings).
std::vector<std::string> warningsOf(const IniFile& ini, const SettingsContext& context) {
  const O defaults = optionsAtStart(context.exeFolder);
  std::vector<std::string> warnings;
  // The keys as they stand in the file, section by section: a long file is walked once a
  // section, not once a key.
  for (const char* section : kSections) {
    for (const std::string& name : ini.keys(section)) {
      const auto known = std::find_if(kKeys.begin(), kKeys.end(), [&](const StoredKey& key) {
        return sameName(key.section, section) && sameName(key.name, name);
      });
      if (known == kKeys.end()) {
        warnings.push_back(std::string("[") + section + "] " + name +
                           " is not a key Quillmere reads; it is ignored");
        continue;
      }
      const StoredKey& key = *known;
      if (key.kind == Kind::Text || key.kind == Kind::Rate) {
        continue;
      }
      // The one value read as the load reads it.
      IniFile one;
      one.writeString(key.section, key.name, ini.value(section, name).value_or(""));
      const std::string given = keyName(key) + "=" + *one.value(key.section, key.name);
      // The reader's own test of a number: one that yields neither fallback is a number.
      const int number = one.readInteger(key.section, key.name, 0);
      if (number == 0 && one.readInteger(key.section, key.name, 1) == 1) {
        warnings.push_back(given + " is not a whole number; it is ignored and " + key.name +
                           " stays " +
                           (key.kind == Kind::Flag ? "0" : "0 (" + itemName(key, 0) + ")"));
        continue;
      }
      O read = defaults;
      std::vector<std::string> unused;
      loadKey(key, one, defaults, context, read, unused);
      if (key.kind == Kind::Flag) {
        if (number != 0 && number != 1) {
          warnings.push_back(given + " is neither 0 nor 1; it is read as 1");
        }
      } else if (read.*key.index != number) {
        const bool presets = key.items == kPresetItems;
        const int items = presets ? context.presetCount : key.items;
        const std::string range =
            items > 0 ? "outside 0 to " + std::to_string(items - 1) : "not a preset: there is none";
        warnings.push_back(
            given + " is " + range + "; it is read as " + std::to_string(read.*key.index) + " (" +
            (presets ? std::string("no preset") : itemName(key, read.*key.index)) + ")");
      }
    }
  }
  return warnings;
}

} // namespace

std::string SettingsKeysText() {
  const O defaults = optionsAtStart("");
  std::string text;
  for (const StoredKey& key : kKeys) {
    text += keyName(key) + "\n";
    text += std::string("  ") + key.what + "\n";
    text += std::string("  ") + typeName(key.kind) + ": " + allowedValues(key) + "\n";
    text += "  default: " + defaultValue(key, defaults) + "\n";
  }
  return text;
}

std::vector<std::string> SettingsKeyItems(const std::string& control) {
  for (const StoredKey& key : kKeys) {
    if (control == key.control && key.itemNames != nullptr) {
      return {key.itemNames, key.itemNames + key.items};
    }
  }
  return {};
}

std::vector<std::string> SettingsKeyControls() {
  std::vector<std::string> controls;
  for (const StoredKey& key : kKeys) {
    controls.emplace_back(key.control);
  }
  return controls;
}

std::string SettingsPath(const std::string& exeFolder) {
  return settingsio::fileInFolder(exeFolder, "quillmere.ini");
}

std::vector<std::string> LoadSettings(const HostFiles& files, const std::string& path,
                                      ConversionOptions& options, const SettingsContext& context) {
  PickerFolders unused;
  return LoadSettings(files, path, options, context, unused);
}

namespace {

std::vector<std::string> loadFrom(const IniFile& ini, ConversionOptions& options,
                                  const SettingsContext& context, PickerFolders& pickers) {
  const O defaults = optionsAtStart(context.exeFolder);
  std::vector<std::string> messages;
  for (const StoredKey& key : kKeys) {
    loadKey(key, ini, defaults, context, options, messages);
  }
  if (!options.Label_ffmpeg.empty()) {
    pickers.ffmpeg = winpath::Folder(options.Label_ffmpeg);
  }
  showInBoxes(options);
  return messages;
}

} // namespace

std::vector<std::string> LoadSettings(const HostFiles& files, const std::string& path,
                                      ConversionOptions& options, const SettingsContext& context,
                                      PickerFolders& pickers) {
  return loadFrom(settingsio::readIni(files, path), options, context, pickers);
}

LoadedSettings LoadSettingsAndWarnings(const HostFiles& files, const std::string& path,
                                       ConversionOptions& options, const SettingsContext& context) {
  const IniFile ini = settingsio::readIni(files, path);
  LoadedSettings loaded;
  loaded.warnings = warningsOf(ini, context);
  PickerFolders unused;
  loaded.messages = loadFrom(ini, options, context, unused);
  return loaded;
}

void SaveSettings(HostFiles& files, const std::string& path, const ConversionOptions& options) {
  static const auto kSaveOrder = [] {
    std::array<std::size_t, kKeys.size()> order{};
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [](std::size_t a, std::size_t b) { return kKeys[a].saveAt < kKeys[b].saveAt; });
    return order;
  }();
  IniFile ini = settingsio::readIni(files, path);
  for (const std::size_t i : kSaveOrder) {
    saveKey(kKeys[i], options, path, ini);
  }
  settingsio::writeIni(files, path, ini);
}

} // namespace qm
