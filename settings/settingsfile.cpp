#include "settings/settingsfile.h"

#include "platform/error.h"
#include "platform/strictint.h"
#include "platform/winpath.h"
#include "settings/settingsio.h"

#include <algorithm>
#include <array>
#include <numeric>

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
struct StoredKey {
  const char* section;
  const char* name;
  Kind kind;
  int saveAt;
  int O::*index = nullptr;
  int items = 0;
  bool O::*flag = nullptr;
  std::string O::*text = nullptr;
  std::int32_t O::*number = nullptr;
};

constexpr StoredKey radio(const char* section, const char* name, int saveAt, int O::*field,
                          int items) {
  return {section, name, Kind::Radio, saveAt, field, items};
}
constexpr StoredKey combo(const char* section, const char* name, int saveAt, int O::*field,
                          int items) {
  return {section, name, Kind::Combo, saveAt, field, items};
}
constexpr StoredKey flag(const char* section, const char* name, int saveAt, bool O::*field) {
  return {section, name, Kind::Flag, saveAt, nullptr, 0, field};
}
constexpr StoredKey text(const char* section, const char* name, int saveAt, std::string O::*field) {
  return {section, name, Kind::Text, saveAt, nullptr, 0, nullptr, field};
}
constexpr StoredKey rate(const char* section, const char* name, int saveAt, std::string O::*box,
                         std::int32_t O::*number) {
  return {section, name, Kind::Rate, saveAt, nullptr, 0, nullptr, box, number};
}

constexpr std::array<StoredKey, 56> kKeys{{
    radio("Input", "Format", 1, &O::RadioGroup_Input_Format, 4),
    radio("Frames", "Progressive Frame Rates", 2, &O::RadioGroup_FrameRates, 10),
    radio("Frames", "Pitch", 3, &O::RadioGroup_Pitch, 2),
    radio("Output", "Format", 4, &O::RadioGroup_Output_Format, 4),
    radio("Frames", "Repeat", 5, &O::RadioGroup_Repeat, 9),
    radio("Input", "Import Options", 6, &O::RadioGroup_Import_Options, 3),
    radio("Frames", "Blend", 7, &O::RadioGroup_Blend_TL, 3),
    radio("Output", "ColourMatch", 8, &O::RadioGroup_Colour_Match, 3),
    flag("Input", "Half Width", 9, &O::CheckBox_Input_HW),
    flag("Input", "Half Height", 10, &O::CheckBox_Input_HH),
    flag("Input", "Separate Fields", 11, &O::CheckBox_Input_SF),
    flag("Input", "MVC Reference", 12, &O::CheckBox_MVC_Ref),
    flag("Output", "Deint", 13, &O::CheckBox_Output_DI),
    flag("Output", "DeintPhase", 14, &O::CheckBox_Output_DI_Phase),
    flag("Output", "Half Width", 15, &O::CheckBox_Output_HW),
    flag("Output", "Half Height", 16, &O::CheckBox_Output_HH),
    flag("Output", "Separate Fields", 17, &O::CheckBox_Output_SF),
    flag("Output", "Execute VirtualDub", 18, &O::CheckBox_Execute_VD),
    flag("Output", "Use Two VirtualDubs", 19, &O::CheckBox_2VD),
    flag("Output", "H Mirror L", 20, &O::CheckBox_HML),
    flag("Output", "V Mirror L", 21, &O::CheckBox_VML),
    flag("Output", "H Mirror R", 22, &O::CheckBox_HMR),
    flag("Output", "V Mirror R", 23, &O::CheckBox_VMR),
    flag("Output", "MakeVDJobs", 24, &O::CheckBox_VD_MakeJobs),
    flag("Output", "Makeffmpeg", 25, &O::CheckBox_ffmpeg_make),
    flag("Output", "Execute FFmpeg", 26, &O::CheckBox_Execute_ffmpeg),
    flag("Output", "Change Resolution", 27, &O::CheckBox_change_final_HV),
    flag("Frames", "180", 28, &O::CheckBox_180),
    flag("Frames", "Blend Right Sound", 29, &O::CheckBox_Blend_RightSound),
    flag("Input", "Deshaker", 30, &O::CheckBox_Deshake),
    flag("Output", "Reverse", 31, &O::CheckBox_Reverse_LR),
    combo("Output", "Colour", 32, &O::ComboBox_Colour, 5),
    combo("Output", "Codec", 33, &O::ComboBox_FF_codec, kPresetItems),
    combo("Frames", "BlendNumber", 34, &O::ComboBox_Blend, 7),
    text("Input", "Audio Frames", 35, &O::Edit_Audio_Frames_Cut),
    text("Output", "Blur", 36, &O::Edit_Blur),
    text("File", "Path Left", 37, &O::PathLeft),
    text("File", "Path Right", 38, &O::PathRight),
    text("File", "VCF separate", 39, &O::VcfSeparatePath),
    text("File", "VCF deint", 40, &O::VcfDeintPath),
    text("File", "VCF LR", 41, &O::VcfLRPath),
    text("File", "VirtualDub No2", 42, &O::Edit_VD2),
    text("Output", "Final H", 47, &O::Edit_final_H),
    text("Output", "Final V", 48, &O::Edit_final_V),
    text("Input", "Deshaker Dir", 49, &O::Label_VDub_Plugin),
    text("File", "Deshake Part 1a", 50, &O::DeshakePart1a),
    text("File", "Deshake Part 1b", 51, &O::DeshakePart1b),
    text("File", "Deshake Part 2", 52, &O::DeshakePart2),
    text("File", "Prefix", 43, &O::FilePrefix),
    rate("Final", "User FR Num", 44, &O::Edit_FR_Num, &O::UserFrNum),
    rate("Final", "User FR Den", 45, &O::Edit_FR_Den, &O::UserFrDen),
    text("File", "ffmpeg location", 46, &O::Label_ffmpeg),
    flag("Input", "Deshaker Both Eyes", 53, &O::CheckBox_Deshake_Alike),
    flag("Output", "Encode Queue", 54, &O::CheckBox_Encode_Queue),
    rate("Output", "Queue Jobs", 55, &O::Edit_Queue_Jobs, &O::QueueJobs),
    flag("Input", "Offset Per Pair", 56, &O::CheckBox_Offset_Per_Pair),
}};

int clampRadio(int value, int items) {
  return std::clamp(value, -1, items - 1);
}

int checkCombo(int value, int items) {
  return value >= 0 && value < items ? value : -1;
}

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
    if (tryParseStrictInt(value, number)) {
      options.*key.number = number;
      options.*key.text = std::to_string(number);
    } else {
      // The number keeps its value; the box shows the rejected text, so the user sees what the
      // file holds and the next save keeps it rather than overwriting it unseen.
      messages.push_back("'" + value + "' is not a valid integer value");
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

} // namespace

std::string SettingsPath(const std::string& exeFolder) {
  return settingsio::fileInFolder(exeFolder, "quillmere.ini");
}

std::vector<std::string> LoadSettings(const HostFiles& files, const std::string& path,
                                      ConversionOptions& options, const SettingsContext& context) {
  PickerFolders unused;
  return LoadSettings(files, path, options, context, unused);
}

std::vector<std::string> LoadSettings(const HostFiles& files, const std::string& path,
                                      ConversionOptions& options, const SettingsContext& context,
                                      PickerFolders& pickers) {
  const IniFile ini = settingsio::readIni(files, path);
  const O defaults = optionsAtStart(context.exeFolder);
  std::vector<std::string> messages;
  for (const StoredKey& key : kKeys) {
    loadKey(key, ini, defaults, context, options, messages);
  }
  if (!options.Label_ffmpeg.empty()) {
    pickers.ffmpeg = winpath::Folder(options.Label_ffmpeg);
  }
  options.Edit_vcf_separate = options.VcfSeparatePath;
  options.Edit_vcf_deint = options.VcfDeintPath;
  options.Edit_vcf_LR = options.VcfLRPath;
  options.Edit_Prefix = options.FilePrefix;
  return messages;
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
