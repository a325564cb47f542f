#pragma once

#include "model/conversionoptions.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class RadioGroup;

// Every named control of the main window, each carrying its name as its Qt object name.
struct Controls {
  // Page "Input settings"
  RadioGroup* RadioGroup_Input_Format = nullptr;
  RadioGroup* RadioGroup_Import_Options = nullptr;
  QLabel* Label_picture_FR = nullptr;
  QLineEdit* Edit_import_picture_FR = nullptr;
  QCheckBox* CheckBox_MVC_Ref = nullptr;
  QCheckBox* CheckBox_Input_HW = nullptr;
  QCheckBox* CheckBox_Input_HH = nullptr;
  QCheckBox* CheckBox_Input_SF = nullptr;
  QLineEdit* Edit_Offset = nullptr;
  QPushButton* Button_Find_Offset = nullptr;
  QCheckBox* CheckBox_Offset_Per_Pair = nullptr;
  QLabel* Label_Offset_Found = nullptr; // what the last Find found
  QPushButton* Button_Preview = nullptr;
  QLineEdit* Edit_Audio_Frames_Cut = nullptr;

  // Page "Output settings"
  RadioGroup* RadioGroup_Output_Format = nullptr;
  QLineEdit* Edit_Prefix = nullptr;
  QComboBox* ComboBox_Colour = nullptr;
  QLineEdit* Edit_final_H = nullptr;
  QLineEdit* Edit_final_V = nullptr;
  QCheckBox* CheckBox_change_final_HV = nullptr;
  QLineEdit* Edit_Blur = nullptr;
  QCheckBox* CheckBox_Output_SF = nullptr;
  QCheckBox* CheckBox_Output_HW = nullptr;
  QCheckBox* CheckBox_Output_HH = nullptr;
  QCheckBox* CheckBox_HML = nullptr;
  QCheckBox* CheckBox_VML = nullptr;
  QCheckBox* CheckBox_HMR = nullptr;
  QCheckBox* CheckBox_VMR = nullptr;
  QCheckBox* CheckBox_Reverse_LR = nullptr;

  // Page "Frame rates"
  RadioGroup* RadioGroup_Repeat = nullptr;
  RadioGroup* RadioGroup_FrameRates = nullptr;
  QLineEdit* Edit_FR_Num = nullptr;
  QLineEdit* Edit_FR_Den = nullptr;
  RadioGroup* RadioGroup_Pitch = nullptr;

  // Page "Advanced"
  RadioGroup* RadioGroup_Colour_Match = nullptr;
  RadioGroup* RadioGroup_Blend_TL = nullptr;
  QComboBox* ComboBox_Blend = nullptr;
  QCheckBox* CheckBox_180 = nullptr;
  QCheckBox* CheckBox_Blend_RightSound = nullptr;
  QCheckBox* CheckBox_Deshake = nullptr;
  QCheckBox* CheckBox_Deshake_Alike = nullptr;
  QPushButton* Button_VDub_Plugin = nullptr;
  QLabel* Label_VDub_Plugin = nullptr;
  QPushButton* Button_Deshaker_Settings = nullptr;

  // Page "FFmpeg"
  QPushButton* Button5 = nullptr;
  QLabel* Label_ffmpeg = nullptr;
  QComboBox* ComboBox_FF_codec = nullptr;
  QPushButton* Button_Delete_Preset = nullptr;
  QLineEdit* Edit_coding_presets = nullptr;
  QLineEdit* Edit_preset_name = nullptr;
  QLineEdit* Edit_Video_Extension = nullptr;
  QPushButton* Button_new_preset = nullptr;

  // Page "VirtualDub"
  QPushButton* Button1 = nullptr;
  QLineEdit* Edit_vcf_deint = nullptr;
  QPushButton* Button2 = nullptr;
  QLineEdit* Edit_vcf_separate = nullptr;
  QPushButton* Button3 = nullptr;
  QLineEdit* Edit_vcf_LR = nullptr;
  QPushButton* Button4 = nullptr;
  QLineEdit* Edit_VD2 = nullptr;
  QCheckBox* CheckBox_Output_DI = nullptr;
  QCheckBox* CheckBox_Output_DI_Phase = nullptr;

  // Below the pages
  QCheckBox* CheckBox_ffmpeg_make = nullptr;
  QCheckBox* CheckBox_Execute_ffmpeg = nullptr;
  QCheckBox* CheckBox_VD_MakeJobs = nullptr;
  QCheckBox* CheckBox_Execute_VD = nullptr;
  QCheckBox* CheckBox_2VD = nullptr;
  QCheckBox* CheckBox_Encode_Queue = nullptr;
  QLineEdit* Edit_Queue_Jobs = nullptr;
};

// Text between the core's 8-bit strings and Qt, in the local 8-bit encoding.
QString toQ(const std::string& text);
std::string fromQ(const QString& text);

// The part of `hint` the status bar shows: after its vertical bar, or the whole without one.
QString longHint(const QString& hint);

// Gives `widget` the hint `hint`: the status bar shows its long part (after a vertical bar, or
// the whole hint without one); the tooltip shows its short part unless `tooltip` is false.
void setHint(QWidget* widget, const QString& hint, bool tooltip = true);

// The option record as the controls show it; the unit-level settings are taken from `unit`.
qm::ConversionOptions readControls(const Controls& controls, const qm::ConversionOptions& unit);

// Shows the control fields of `options` in the controls. A preset index outside the list
// leaves no preset selected; the unit-level settings are not shown here.
void showControls(const Controls& controls, const qm::ConversionOptions& options);
