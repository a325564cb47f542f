#pragma once

#include <cstdint>
#include <string>

namespace qm {

// The most encodes the queue runs at once: `--jobs` takes 1 to this many, the settings' "Queue
// Jobs" 0 (one per core) to this many.
inline constexpr std::int32_t kMaxQueueJobs = 1024;

// Every value a "Convert files" run reads: the state of the main window's controls, named after
// them, plus the unit-level settings. The defaults are the program's state at start; the two
// remembered folders default to the executable's folder, which only a front end knows
// (see optionsAtStart).
//
// Types: a radio group or combo box is its 0-based item index (-1: nothing selected), a check
// box is a flag, an edit box or a label used as a value holder is its text, character for
// character.
struct ConversionOptions {
  // Page "Input settings"
  int RadioGroup_Input_Format =
      0; // Separate L and R files, Side-by-side (LR), Over-under (OU), Mono
  int RadioGroup_Import_Options = 0; // AVISource (AVI files), DirectShowSource, Pictures
  std::string Edit_import_picture_FR = "25";
  bool CheckBox_MVC_Ref = false;
  bool CheckBox_Input_HW = false;
  bool CheckBox_Input_HH = false;
  bool CheckBox_Input_SF = false;
  std::string Edit_Offset = "0";
  // "Each pair its own": a run finds each pair's offset, in place of Edit_Offset.
  bool CheckBox_Offset_Per_Pair = false;
  std::string Edit_Audio_Frames_Cut = "0";

  // Page "Output settings"
  int RadioGroup_Output_Format =
      0;                   // Separate L and R files, Side-by-side (LR), Over-under (OU), Mono
  std::string Edit_Prefix; // the box; the run reads FilePrefix
  int ComboBox_Colour = 0; // Don't change, YV12, YUY2, RGB24, RGB32
  std::string Edit_final_H = "1920";
  std::string Edit_final_V = "1080";
  bool CheckBox_change_final_HV = false;
  std::string Edit_Blur = "0";
  bool CheckBox_Output_SF = false;
  bool CheckBox_Output_HW = false;
  bool CheckBox_Output_HH = false;
  bool CheckBox_HML = false;
  bool CheckBox_VML = false;
  bool CheckBox_HMR = false;
  bool CheckBox_VMR = false;
  bool CheckBox_Reverse_LR = false;

  // Page "Frame rates"
  int RadioGroup_Repeat = 0;
  int RadioGroup_FrameRates = 0;
  std::string Edit_FR_Num = "30000"; // the boxes; the run reads UserFrNum and UserFrDen
  std::string Edit_FR_Den = "1001";
  int RadioGroup_Pitch = 0;

  // Page "Advanced"
  int RadioGroup_Colour_Match = 0; // No change, Left, Right
  int RadioGroup_Blend_TL = 0;     // No change, Blend frames from video, Time-lapse from video
  int ComboBox_Blend = 0;          // 2 frames ... 128 frames
  bool CheckBox_180 = false;
  bool CheckBox_Blend_RightSound = false;
  bool CheckBox_Deshake = false;
  bool CheckBox_Deshake_Alike = false; // "Stabilise both eyes alike"
  std::string Label_VDub_Plugin = " ";

  // Page "FFmpeg"
  std::string Label_ffmpeg;
  int ComboBox_FF_codec = -1; // the selected preset; not read by the run
  std::string Edit_coding_presets;
  std::string Edit_preset_name;
  std::string Edit_Video_Extension;

  // Page "VirtualDub"
  std::string Edit_vcf_deint;
  std::string Edit_vcf_separate;
  std::string Edit_vcf_LR;
  std::string Edit_VD2;
  bool CheckBox_Output_DI = false;
  bool CheckBox_Output_DI_Phase = false;

  // Below the pages
  bool CheckBox_ffmpeg_make = false;
  bool CheckBox_Execute_ffmpeg = false;
  bool CheckBox_VD_MakeJobs = false;
  bool CheckBox_Execute_VD = false;
  bool CheckBox_2VD = false;
  bool CheckBox_Encode_Queue = false; // "Encode with the queue"
  std::string Edit_Queue_Jobs = "0";  // "Encodes at once"; the run reads QueueJobs (0: cores)

  // Unit-level settings
  std::string PathLeft;
  std::string PathRight;
  std::string VcfSeparatePath;
  std::string VcfDeintPath;
  std::string VcfLRPath;
  std::string FilePrefix;
  std::string DeshakePart1a = kDefaultDeshakePart1a;
  std::string DeshakePart1b = kDefaultDeshakePart1b;
  std::string DeshakePart2 = kDefaultDeshakePart2;
  std::int32_t UserFrNum = 30000;
  std::int32_t UserFrDen = 1001;
  std::int32_t QueueJobs = 0; // 0: one per core; at most kMaxQueueJobs

  static const char* const kDefaultDeshakePart1a;
  static const char* const kDefaultDeshakePart1b;
  static const char* const kDefaultDeshakePart2;

  bool operator==(const ConversionOptions&) const = default;
};

// The options at program start for an executable in the Windows folder `exeFolder`
// (without a trailing separator): the defaults, with both remembered folders set to it.
ConversionOptions optionsAtStart(const std::string& exeFolder);

// The caption of item `index` of ComboBox_Colour ("Don't change", "YV12", ...); empty when
// `index` is outside the list.
std::string colourItemCaption(int index);

} // namespace qm
