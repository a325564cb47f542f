#include "app/controls.h"

#include "platform/strictint.h"

#include "app/radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <variant>

// The core keeps its text in UTF-8 on every system (on Windows the ANSI code page could not hold
// every name).
QString toQ(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string fromQ(const QString& text) {
  return text.toUtf8().toStdString();
}

QString longHint(const QString& hint) {
  const qsizetype bar = hint.indexOf(QLatin1Char('|'));
  return bar < 0 ? hint : hint.mid(bar + 1);
}

void setHint(QWidget* widget, const QString& hint, bool tooltip) {
  const qsizetype bar = hint.indexOf(QLatin1Char('|'));
  widget->setStatusTip(longHint(hint));
  if (tooltip) {
    widget->setToolTip(bar < 0 ? hint : hint.left(bar));
  }
}

namespace {

using O = qm::ConversionOptions;
using F = Frame;
using K = ControlKind;
using A = Arrangement;

constexpr FrameRow kFrames[] = {
    {.id = F::InputPage, .host = FrameRow::Page, .title = "Input settings", .stretchRow = 4},
    {.id = F::InputAspect,
     .host = FrameRow::GroupBox,
     .title = "Aspect ratio",
     .arrangement = A::Column,
     .at = Place{F::InputPage, 0, 1}},
    {.id = F::InputPictureRow,
     .host = FrameRow::Layout,
     .arrangement = A::Row,
     .at = Place{F::InputPage, 2, 0},
     .stretchAtEnd = true},
    {.id = F::InputShift,
     .host = FrameRow::GroupBox,
     .title = "Stereoscopic time-shift",
     .at = Place{F::InputPage, 1, 1}},
    {.id = F::InputOffsetRow,
     .host = FrameRow::Layout,
     .arrangement = A::Row,
     .at = Place{F::InputShift, 0, 0},
     .stretchAtEnd = true},
    {.id = F::InputAudioRow,
     .host = FrameRow::Layout,
     .arrangement = A::Row,
     .at = Place{F::InputPage, 2, 1},
     .stretchAtEnd = true},

    {.id = F::OutputPage, .host = FrameRow::Page, .title = "Output settings", .stretchRow = 4},
    {.id = F::OutputPrefixRow,
     .host = FrameRow::Layout,
     .arrangement = A::Row,
     .at = Place{F::OutputPage, 1, 0}},
    {.id = F::OutputColourRow,
     .host = FrameRow::Layout,
     .arrangement = A::Row,
     .at = Place{F::OutputPage, 2, 0},
     .stretchAtEnd = true},
    {.id = F::OutputSize,
     .host = FrameRow::GroupBox,
     .title = "Final L, R size",
     .at = Place{F::OutputPage, 0, 1, 3, 1}},
    {.id = F::OutputAspect,
     .host = FrameRow::GroupBox,
     .title = "Output aspect ratio",
     .arrangement = A::Column,
     .at = Place{F::OutputPage, 0, 2}},
    {.id = F::OutputMirroring,
     .host = FrameRow::GroupBox,
     .title = "Mirroring",
     .at = Place{F::OutputPage, 1, 2, 2, 1}},

    {.id = F::FrameRatesPage, .host = FrameRow::Page, .title = "Frame rates", .stretchRow = 4},
    {.id = F::FrameRatesUserRow,
     .host = FrameRow::Layout,
     .arrangement = A::Row,
     .at = Place{F::FrameRatesPage, 2, 0},
     .stretchAtEnd = true},

    {.id = F::AdvancedPage, .host = FrameRow::Page, .title = "Advanced", .stretchRow = 2},
    {.id = F::AdvancedBlending,
     .host = FrameRow::GroupBox,
     .title = "Blending frames",
     .at = Place{F::AdvancedPage, 0, 1},
     .tint = qRgb(0x00, 0xA0, 0x00)},
    {.id = F::AdvancedDeshaker,
     .host = FrameRow::GroupBox,
     .title = "Deshaker",
     .at = Place{F::AdvancedPage, 1, 0, 1, 2},
     .stretchColumn = 1,
     .tint = qRgb(0x20, 0x70, 0xE0)},

    {.id = F::FfmpegPage,
     .host = FrameRow::Page,
     .title = "FFmpeg",
     .arrangement = A::Column,
     .stretchAtEnd = true},
    {.id = F::FfmpegGroup,
     .host = FrameRow::GroupBox,
     .title = "FFmpeg Encoding",
     .at = Place{F::FfmpegPage},
     .stretchColumn = 1},

    {.id = F::VirtualDubPage,
     .host = FrameRow::Page,
     .title = "VirtualDub",
     .arrangement = A::Column,
     .stretchAtEnd = true},
    {.id = F::VirtualDubGroup,
     .host = FrameRow::GroupBox,
     .title = "VirtualDub files and settings",
     .at = Place{F::VirtualDubPage},
     .stretchColumn = 1},

    {.id = F::Below, .host = FrameRow::BelowPages, .stretchColumn = 4},
    {.id = F::BelowJobsRow,
     .host = FrameRow::Layout,
     .arrangement = A::Row,
     .at = Place{F::Below, 0, 3}},
};

constexpr const char* kFinalSizeHint =
    "Final size per left or right picture. E.g. LR will have double horizontal size";

constexpr ControlRow kControls[] = {
    // Page "Input settings"
    {.name = "RadioGroup_Input_Format",
     .kind = K::RadioGroup,
     .field = &O::RadioGroup_Input_Format,
     .at = {F::InputPage, 0, 0},
     .caption = "Input Format"},
    {.name = "RadioGroup_Import_Options",
     .kind = K::RadioGroup,
     .field = &O::RadioGroup_Import_Options,
     .at = {F::InputPage, 1, 0},
     .caption = "Import Options",
     .hint = "AviSynth option when importing original input files. For most AVI files, use "
             "AVISource. If it does not work, try DirectShowSource."},
    {.name = "Label_picture_FR",
     .kind = K::Caption,
     .at = {F::InputPictureRow},
     .caption = "Import Picture FR"},
    {.name = "Edit_import_picture_FR",
     .kind = K::LineEdit,
     .field = &O::Edit_import_picture_FR,
     .at = {F::InputPictureRow},
     .hint = "Frame-rate of imported pictures",
     .text = "25",
     .narrow = true},
    {.name = "CheckBox_MVC_Ref",
     .kind = K::CheckBox,
     .field = &O::CheckBox_MVC_Ref,
     .at = {F::InputPage, 3, 0},
     .caption = "Separate files MVC reference",
     .hint = "You can choose left and right input files by choosing original mp4 (mvc) files "
             "instead of separate left and right files to make faster selection. The programme "
             "will automatically search for its -l.avi and -r.avi files, or else _l.avi and "
             "_r.avi. Note that separate files should EXIST before importing such files. "
             "Separated files should be in the same directory as original mvc files."},
    {.name = "CheckBox_Input_HW",
     .kind = K::CheckBox,
     .field = &O::CheckBox_Input_HW,
     .at = {F::InputAspect},
     .caption = "Half width",
     .hint = "Denoting that input files are squeezed horizontally."},
    {.name = "CheckBox_Input_HH",
     .kind = K::CheckBox,
     .field = &O::CheckBox_Input_HH,
     .at = {F::InputAspect},
     .caption = "Half height",
     .hint = "Denoting that input files are squeezed vertically."},
    {.name = "CheckBox_Input_SF",
     .kind = K::CheckBox,
     .field = &O::CheckBox_Input_SF,
     .at = {F::InputAspect},
     .caption = "Separate fields",
     .hint = "Letting know that input video has separate fields (usually for interlaced video "
             "separated into fields). The video should be squeezed vertically."},
    {.kind = K::Caption, .at = {F::InputOffsetRow}, .caption = "Offset frames"},
    {.name = "Edit_Offset",
     .kind = K::LineEdit,
     .field = &O::Edit_Offset,
     .at = {F::InputOffsetRow},
     .hint = "Positive number means that right clip should be advanced by denoted number of "
             "frames",
     .text = "0",
     .narrow = true},
    {.name = "Button_Find_Offset",
     .kind = K::Button,
     .at = {F::InputOffsetRow},
     .caption = "Find",
     .hint = "Finds the offset of a pair of clips from their sound, or else their pictures, and "
             "puts it in the box"},
    {.name = "CheckBox_Offset_Per_Pair",
     .kind = K::CheckBox,
     .field = &O::CheckBox_Offset_Per_Pair,
     .at = {F::InputShift, 1, 0},
     .caption = "Each pair its own",
     .hint = "Each pair of a conversion gets the offset found for it, instead of the box's"},
    {.name = "Label_Offset_Found", .kind = K::ValueLabel, .at = {F::InputShift, 2, 0}},
    {.name = "Button_Preview",
     .kind = K::Button,
     .at = {F::InputOffsetRow},
     .caption = "Preview",
     .hint = "Shows one frame of a pair as the output will look"},
    {.name = "Label_Audio_Frames_Cut",
     .kind = K::Caption,
     .at = {F::InputAudioRow},
     .caption = "Audio frames cut:",
     .hint = "Number of audio frames cut at the end of video. Useful when importing from "
             "DebugMode frame server."},
    {.name = "Edit_Audio_Frames_Cut",
     .kind = K::LineEdit,
     .field = &O::Edit_Audio_Frames_Cut,
     .at = {F::InputAudioRow},
     .text = "0",
     .narrow = true},

    // Page "Output settings"
    {.name = "RadioGroup_Output_Format",
     .kind = K::RadioGroup,
     .field = &O::RadioGroup_Output_Format,
     .at = {F::OutputPage, 0, 0},
     .caption = "Output Format",
     .hint = "Choose output format (separate files, L-R or O-U)."},
    {.kind = K::Caption, .at = {F::OutputPrefixRow}, .caption = "File prefix:"},
    {.name = "Edit_Prefix",
     .kind = K::LineEdit,
     .field = &O::Edit_Prefix,
     .at = {F::OutputPrefixRow},
     .hint = "Prefix for output filename(s). Note that intermediate deinterlaced separate files "
             "will have fixed DI_ prefix and not File prefix."},
    {.kind = K::Caption, .at = {F::OutputColourRow}, .caption = "Colo(u)r space"},
    {.name = "ComboBox_Colour",
     .kind = K::ComboBox,
     .field = &O::ComboBox_Colour,
     .at = {F::OutputColourRow},
     .hint = "Force output colour space (YV12=4:2:0, YUY2=4:2:2, RGB=4:4:4)"},
    {.kind = K::Caption, .at = {F::OutputSize, 0, 0}, .caption = "H"},
    {.name = "Edit_final_H",
     .kind = K::LineEdit,
     .field = &O::Edit_final_H,
     .at = {F::OutputSize, 0, 1},
     .hint = kFinalSizeHint,
     .tooltip = false,
     .text = "1920",
     .narrow = true},
    {.kind = K::Caption, .at = {F::OutputSize, 1, 0}, .caption = "V"},
    {.name = "Edit_final_V",
     .kind = K::LineEdit,
     .field = &O::Edit_final_V,
     .at = {F::OutputSize, 1, 1},
     .hint = kFinalSizeHint,
     .tooltip = false,
     .text = "1080",
     .narrow = true},
    {.name = "CheckBox_change_final_HV",
     .kind = K::CheckBox,
     .field = &O::CheckBox_change_final_HV,
     .at = {F::OutputSize, 2, 0, 1, 2},
     .caption = "Change final size",
     .hint = "To modify the final size of Avisynth clips"},
    {.kind = K::Caption, .at = {F::OutputSize, 3, 0}, .caption = "Blur "},
    {.name = "Edit_Blur",
     .kind = K::LineEdit,
     .field = &O::Edit_Blur,
     .at = {F::OutputSize, 3, 1},
     .hint = "Amount of blur, use it when downsizing the video. Try with value around 1.",
     .tooltip = false,
     .text = "0",
     .narrow = true},
    {.name = "CheckBox_Output_SF",
     .kind = K::CheckBox,
     .field = &O::CheckBox_Output_SF,
     .at = {F::OutputAspect},
     .caption = "Separate fields",
     .hint = "Separate video fields. E.g. from interlaced frames we get separate fields with "
             "squeezed height and with 2-times higher frame-rate."},
    {.name = "CheckBox_Output_HW",
     .kind = K::CheckBox,
     .field = &O::CheckBox_Output_HW,
     .at = {F::OutputAspect},
     .caption = "Half width",
     .hint = "Output format will have squeezed width by half"},
    {.name = "CheckBox_Output_HH",
     .kind = K::CheckBox,
     .field = &O::CheckBox_Output_HH,
     .at = {F::OutputAspect},
     .caption = "Half height",
     .hint = "Output format will have squeezed height by half"},
    {.name = "CheckBox_HML",
     .kind = K::CheckBox,
     .field = &O::CheckBox_HML,
     .at = {F::OutputMirroring, 0, 0},
     .caption = "H Mirror L",
     .hint = "Horizontal mirror of the left picture"},
    {.name = "CheckBox_VML",
     .kind = K::CheckBox,
     .field = &O::CheckBox_VML,
     .at = {F::OutputMirroring, 0, 1},
     .caption = "V Mirror L",
     .hint = "Vertical mirror of the left picture"},
    {.name = "CheckBox_HMR",
     .kind = K::CheckBox,
     .field = &O::CheckBox_HMR,
     .at = {F::OutputMirroring, 1, 0},
     .caption = "H Mirror R",
     .hint = "Horizontal mirror of the right picture"},
    {.name = "CheckBox_VMR",
     .kind = K::CheckBox,
     .field = &O::CheckBox_VMR,
     .at = {F::OutputMirroring, 1, 1},
     .caption = "V Mirror R",
     .hint = "Vertical mirror of the right picture"},
    {.name = "CheckBox_Reverse_LR",
     .kind = K::CheckBox,
     .field = &O::CheckBox_Reverse_LR,
     .at = {F::OutputPage, 3, 0},
     .caption = "Reverse L-R",
     .hint = "Reverse left and right view in the output files. If mono output is chosen, then "
             "right file will be exported."},

    // Page "Frame rates"
    {.name = "RadioGroup_Repeat",
     .kind = K::RadioGroup,
     .field = &O::RadioGroup_Repeat,
     .at = {F::FrameRatesPage, 0, 0},
     .caption = "Repeat or skip frames",
     .hint = "Use if you want to repeat frames or skip frames (i.e. for 60p to 24p conversion, "
             "use 1/2.5 frames option)",
     .columns = 3},
    {.name = "RadioGroup_FrameRates",
     .kind = K::RadioGroup,
     .field = &O::RadioGroup_FrameRates,
     .at = {F::FrameRatesPage, 1, 0},
     .caption = "Output frame rates",
     .hint = "Define output frame rate. It won't repeat or skip frames by default. Sound pitch "
             "might change.",
     .columns = 2},
    {.kind = K::Caption, .at = {F::FrameRatesUserRow}, .caption = "User frame rate Numer:"},
    {.name = "Edit_FR_Num",
     .kind = K::LineEdit,
     .field = &O::Edit_FR_Num,
     .at = {F::FrameRatesUserRow},
     .hint = "Numerator of the user-defined frame-rate. Usually 1000-times higher than desired.",
     .text = "30000",
     .narrow = true},
    {.kind = K::Caption, .at = {F::FrameRatesUserRow}, .caption = "Denom:"},
    {.name = "Edit_FR_Den",
     .kind = K::LineEdit,
     .field = &O::Edit_FR_Den,
     .at = {F::FrameRatesUserRow},
     .hint = "Denominator of the user-defined output frame-rate. For NTSC frame-rates, choose "
             "1001, otherwise 1000.",
     .text = "1001",
     .narrow = true},
    {.name = "RadioGroup_Pitch",
     .kind = K::RadioGroup,
     .field = &O::RadioGroup_Pitch,
     .at = {F::FrameRatesPage, 3, 0},
     .caption = "Frame rate sound options",
     .hint = "What happens with the sound when changing frame rates or repeating/skipping "
             "frames. The default is \"No change\": the sound is left as it is, and sound and "
             "video might not be synchronised (of the same length). \"Change pitch\" lets the "
             "sound follow the new speed, which changes its pitch, and resamples it to its "
             "original rate.",
     .columns = 2},

    // Page "Advanced"
    {.name = "RadioGroup_Colour_Match",
     .kind = K::RadioGroup,
     .field = &O::RadioGroup_Colour_Match,
     .at = {F::AdvancedPage, 0, 0},
     .caption = "Colo(u)r match reference",
     .hint = "Match colours of left and right clip",
     .tint = qRgb(0x80, 0x80, 0x80)},
    {.name = "RadioGroup_Blend_TL",
     .kind = K::RadioGroup,
     .field = &O::RadioGroup_Blend_TL,
     .at = {F::AdvancedBlending, 0, 0, 1, 2},
     .caption = "Blend frames or make time-lapse",
     .hint = "Blending several frames to get temporal blur or to increase video speed"},
    {.kind = K::Caption, .at = {F::AdvancedBlending, 1, 0}, .caption = "Blended frames:"},
    {.name = "ComboBox_Blend",
     .kind = K::ComboBox,
     .field = &O::ComboBox_Blend,
     .at = {F::AdvancedBlending, 1, 1},
     .hint = "How many frames to blend or increase speed"},
    {.name = "CheckBox_180",
     .kind = K::CheckBox,
     .field = &O::CheckBox_180,
     .at = {F::AdvancedBlending, 2, 0},
     .caption = "180\u00B0 Shutter",
     .hint = "The resultant video will have 180 degrees shutter angle"},
    {.name = "CheckBox_Blend_RightSound",
     .kind = K::CheckBox,
     .field = &O::CheckBox_Blend_RightSound,
     .at = {F::AdvancedBlending, 2, 1},
     .caption = "Use R audio",
     .hint = "Use right audio instead of left"},
    {.name = "CheckBox_Deshake",
     .kind = K::CheckBox,
     .field = &O::CheckBox_Deshake,
     .at = {F::AdvancedDeshaker, 0, 0},
     .caption = "Deshaker",
     .hint = "The video will be deshaken by a 2-stage procedure"},
    {.name = "CheckBox_Deshake_Alike",
     .kind = K::CheckBox,
     .field = &O::CheckBox_Deshake_Alike,
     .at = {F::AdvancedDeshaker, 0, 1},
     .caption = "Stabilise both eyes alike",
     .hint = "Stabilise both views with the left view's motion (separate output): stabilised "
             "apart, the eyes drift apart vertically and in rotation"},
    {.name = "Button_VDub_Plugin",
     .kind = K::Button,
     .at = {F::AdvancedDeshaker, 1, 0},
     .caption = "Deshaker vdf plugin",
     .hint = "Select the Deshaker *.vdf file in VirtualDub Plugins directory"},
    {.name = "Label_VDub_Plugin",
     .kind = K::ValueLabel,
     .field = &O::Label_VDub_Plugin,
     .at = {F::AdvancedDeshaker, 1, 1},
     .text = "_   "},
    {.name = "Button_Deshaker_Settings",
     .kind = K::Button,
     .at = {F::AdvancedDeshaker, 2, 0},
     .caption = "Deshaker vcf settings",
     .hint = "Load VirtualDub vcf file containing deshaker settings"},

    // Page "FFmpeg", in the order of its tab key
    {.kind = K::Caption, .at = {F::FfmpegGroup, 1, 0}, .caption = "Preset"},
    {.name = "ComboBox_FF_codec",
     .kind = K::ComboBox,
     .field = &O::ComboBox_FF_codec,
     .at = {F::FfmpegGroup, 1, 1},
     .hint = "Select encoder preset",
     .text = "utvideo",
     .editable = true},
    {.name = "Button_new_preset",
     .kind = K::Button,
     .at = {F::FfmpegGroup, 5, 2},
     .caption = "Save New Preset",
     .hint = "Save the Preset with shown parameters, name and extension"},
    {.kind = K::Caption, .at = {F::FfmpegGroup, 2, 0, 1, 3}, .caption = "Parameters"},
    {.name = "Edit_coding_presets",
     .kind = K::LineEdit,
     .field = &O::Edit_coding_presets,
     .at = {F::FfmpegGroup, 3, 0, 1, 3},
     .hint = "Parameters of the chosen preset"},
    {.kind = K::Caption, .at = {F::FfmpegGroup, 4, 0}, .caption = "New preset name"},
    {.name = "Edit_preset_name",
     .kind = K::LineEdit,
     .field = &O::Edit_preset_name,
     .at = {F::FfmpegGroup, 4, 1},
     .hint = "The new preset name. Don't forget to click button \"Save new preset\" for saving"},
    {.kind = K::Caption, .at = {F::FfmpegGroup, 5, 0}, .caption = "Video extension"},
    {.name = "Edit_Video_Extension",
     .kind = K::LineEdit,
     .field = &O::Edit_Video_Extension,
     .at = {F::FfmpegGroup, 5, 1, 1, 1, true},
     .hint = "The resultant video extension for the chosen preset",
     .narrow = true},
    {.name = "Button5",
     .kind = K::Button,
     .at = {F::FfmpegGroup, 0, 0},
     .caption = "Select ffmpeg.exe",
     .hint = "Select the location of the ffmpeg.exe file"},
    {.name = "Label_ffmpeg",
     .kind = K::ValueLabel,
     .field = &O::Label_ffmpeg,
     .at = {F::FfmpegGroup, 0, 1, 1, 2}},
    {.name = "Button_Delete_Preset",
     .kind = K::Button,
     .at = {F::FfmpegGroup, 1, 2},
     .caption = "Delete preset",
     .hint = "Delete the chosen preset above"},

    // Page "VirtualDub"
    {.name = "Button1",
     .kind = K::Button,
     .at = {F::VirtualDubGroup, 0, 0},
     .caption = "VCF for deinterlacing"},
    {.name = "Edit_vcf_deint",
     .kind = K::LineEdit,
     .field = &O::Edit_vcf_deint,
     .at = {F::VirtualDubGroup, 0, 1},
     .hint = "Choose VCF VirtualDub file used for deinterlacing video clips (including encoder "
             "selection)."},
    {.name = "Button2",
     .kind = K::Button,
     .at = {F::VirtualDubGroup, 1, 0},
     .caption = "VCF for separate output"},
    {.name = "Edit_vcf_separate",
     .kind = K::LineEdit,
     .field = &O::Edit_vcf_separate,
     .at = {F::VirtualDubGroup, 1, 1},
     .hint = "Choose VirtualDub VCF file used when exporting separate files."},
    {.name = "Button3",
     .kind = K::Button,
     .at = {F::VirtualDubGroup, 2, 0},
     .caption = "VCF for LR or OU output"},
    {.name = "Edit_vcf_LR",
     .kind = K::LineEdit,
     .field = &O::Edit_vcf_LR,
     .at = {F::VirtualDubGroup, 2, 1},
     .hint = "Choose VirtualDub VCF file used when exporting side-by-side and over-under files."},
    {.name = "Button4",
     .kind = K::Button,
     .at = {F::VirtualDubGroup, 3, 0},
     .caption = "VirtualDub #2"},
    {.name = "Edit_VD2",
     .kind = K::LineEdit,
     .field = &O::Edit_VD2,
     .at = {F::VirtualDubGroup, 3, 1},
     .hint = "Select VirtualDub.exe file in another (not original) directory. Use it if wanting "
             "to speed up the encoding process, especially during deinterlacing when using MSU "
             "deinterlacer. Don't forget to choose \"Use 2 VirtualDubs\" option below."},
    {.name = "CheckBox_Output_DI",
     .kind = K::CheckBox,
     .field = &O::CheckBox_Output_DI,
     .at = {F::VirtualDubGroup, 4, 0, 1, 2},
     .caption = "Deinterlace",
     .hint = "Deinterlace the footage. Don't forget to choose VirtualDub VCF file for "
             "deinterlacing above. If output format = \"separate files\" and there is no "
             "repeat/skipped frames or change of output frame-rates, only intermediate "
             "deinterlaced files will be created with avs files."},
    {.name = "CheckBox_Output_DI_Phase",
     .kind = K::CheckBox,
     .field = &O::CheckBox_Output_DI_Phase,
     .at = {F::VirtualDubGroup, 5, 0, 1, 2},
     .caption = "Do only deinterlace phase",
     .hint = "If checked, deinterlace will be executed, but the final file will be only in "
             "Avisynth form (*.avs)",
     .tooltip = false},

    // Below the pages
    {.name = "CheckBox_ffmpeg_make",
     .kind = K::CheckBox,
     .field = &O::CheckBox_ffmpeg_make,
     .at = {F::Below, 0, 0},
     .caption = "Make ffmpeg *.bat file",
     .hint = "Make ffmpeg encoding file in the form of *.bat file with the same name as created "
             "Avisynth file"},
    {.name = "CheckBox_Execute_ffmpeg",
     .kind = K::CheckBox,
     .field = &O::CheckBox_Execute_ffmpeg,
     .at = {F::Below, 0, 1},
     .caption = "Execute ffmpeg",
     .hint = "The ffmpeg bat file will be run after selection of input files",
     .tooltip = false},
    {.name = "CheckBox_VD_MakeJobs",
     .kind = K::CheckBox,
     .field = &O::CheckBox_VD_MakeJobs,
     .at = {F::Below, 1, 0},
     .caption = "Make VirtualDub Job file(s)",
     .hint = "Make VirtualDub job file and run VirtualDub(s) if desired"},
    {.name = "CheckBox_Execute_VD",
     .kind = K::CheckBox,
     .field = &O::CheckBox_Execute_VD,
     .at = {F::Below, 1, 1},
     .caption = "Execute VirtualDub",
     .hint = "After selection of files, VirtualDub will be started"},
    {.name = "CheckBox_2VD",
     .kind = K::CheckBox,
     .field = &O::CheckBox_2VD,
     .at = {F::Below, 1, 2},
     .caption = "Use 2 VirtualDubs (faster)",
     .hint = "Use two VirtualDubs working in parallel to increase deinterlacing/coding speed. "
             "Don't forget to select VirtualDub #2 exe file location above (you can copy entire "
             "original VirtualDub directory with sub-directories to some other location, "
             "first!)."},
    {.name = "CheckBox_Encode_Queue",
     .kind = K::CheckBox,
     .field = &O::CheckBox_Encode_Queue,
     .at = {F::Below, 0, 2},
     .caption = "Encode with the queue",
     .hint = "Instead of starting the batch file and VirtualDub, run the encodes of the files "
             "written here, several at once, in the order they need, with progress, a log per "
             "encode and cancel"},
    {.kind = K::Caption, .at = {F::BelowJobsRow}, .caption = "Encodes at once:"},
    // The box takes what the settings file and --jobs take; nothing else can be typed.
    {.name = "Edit_Queue_Jobs",
     .kind = K::LineEdit,
     .field = &O::Edit_Queue_Jobs,
     .at = {F::BelowJobsRow},
     .hint = "How many encodes of the queue run at once; 0: as many as the computer has cores",
     .text = "0",
     .narrow = true,
     .upTo = qm::kMaxQueueJobs},
};

// What the tables must hold, checked when the program is built: each frame made after its
// parent, each control's field of the type its kind shows, each named control and each bound
// field once, a caption before the control it names, and no two members of a grid in one cell.

constexpr bool framesInOrder() {
  for (std::size_t i = 0; i < std::size(kFrames); ++i) {
    const FrameRow& frame = kFrames[i];
    const bool top = frame.host == FrameRow::Page || frame.host == FrameRow::BelowPages;
    if (static_cast<std::size_t>(frame.id) != i || top == frame.at.has_value() ||
        (frame.at && static_cast<std::size_t>(frame.at->frame) >= i)) {
      return false;
    }
  }
  return true;
}
static_assert(framesInOrder());

constexpr bool fieldFitsKind(const ControlRow& row) {
  const auto unbound = std::holds_alternative<std::monostate>(row.field);
  switch (row.kind) {
  case K::CheckBox:
    return std::holds_alternative<bool O::*>(row.field);
  case K::RadioGroup:
  case K::ComboBox:
    return std::holds_alternative<int O::*>(row.field);
  case K::LineEdit:
    return std::holds_alternative<std::string O::*>(row.field);
  case K::ValueLabel:
    return unbound || std::holds_alternative<std::string O::*>(row.field);
  case K::Caption:
  case K::Button:
    return unbound;
  }
  return false;
}
static_assert(std::ranges::all_of(kControls, fieldFitsKind));

constexpr bool namedOnce() {
  for (std::size_t i = 0; i < std::size(kControls); ++i) {
    const ControlRow& row = kControls[i];
    const std::string_view name = row.name;
    if (name.empty() && row.kind != K::Caption) {
      return false;
    }
    for (std::size_t j = i + 1; j < std::size(kControls); ++j) {
      const ControlRow& other = kControls[j];
      if ((!name.empty() && name == std::string_view(other.name)) ||
          (!std::holds_alternative<std::monostate>(row.field) && row.field == other.field)) {
        return false;
      }
    }
  }
  return true;
}
static_assert(namedOnce());

constexpr bool captionsNameAControl() {
  for (std::size_t i = 0; i < std::size(kControls); ++i) {
    if (kControls[i].kind == K::Caption &&
        (i + 1 == std::size(kControls) || kControls[i + 1].kind == K::Caption ||
         kControls[i + 1].kind == K::ValueLabel)) {
      return false;
    }
  }
  return true;
}
static_assert(captionsNameAControl());

constexpr bool overlap(const Place& a, const Place& b) {
  return a.frame == b.frame && a.row < b.row + b.rowSpan && b.row < a.row + a.rowSpan &&
         a.column < b.column + b.columnSpan && b.column < a.column + a.columnSpan;
}

constexpr bool oneMemberPerCell() {
  std::array<Place, std::size(kFrames) + std::size(kControls)> places{};
  std::size_t count = 0;
  for (const FrameRow& frame : kFrames) {
    if (frame.at && kFrames[static_cast<std::size_t>(frame.at->frame)].arrangement == A::Grid) {
      places[count++] = *frame.at;
    }
  }
  for (const ControlRow& row : kControls) {
    if (kFrames[static_cast<std::size_t>(row.at.frame)].arrangement == A::Grid) {
      places[count++] = row.at;
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = i + 1; j < count; ++j) {
      if (overlap(places[i], places[j])) {
        return false;
      }
    }
  }
  return true;
}
static_assert(oneMemberPerCell());

int valueOf(const RadioGroup* group) {
  return group->itemIndex();
}
int valueOf(const QComboBox* box) {
  return box->currentIndex();
}
bool valueOf(const QCheckBox* box) {
  return box->isChecked();
}
std::string valueOf(const QLineEdit* edit) {
  return fromQ(edit->text());
}
std::string valueOf(const QLabel* label) {
  return fromQ(label->text());
}

void show(RadioGroup* group, int index) {
  group->setItemIndex(index);
}

void show(QComboBox* box, int index) {
  // As with the native control, asking for no item while none is selected keeps the text.
  const int wanted = index >= 0 && index < box->count() ? index : -1;
  if (box->currentIndex() != wanted) {
    box->setCurrentIndex(wanted);
  }
}

void show(QCheckBox* box, bool checked) {
  box->setChecked(checked);
}

// A line edit's text changes only when it differs, so that its cursor and undo history stay
// where they are when the same text is shown again.
void show(QLineEdit* edit, const std::string& text) {
  const QString shown = toQ(text);
  if (edit->text() != shown) {
    edit->setText(shown);
  }
}

void show(QLabel* label, const std::string& text) {
  label->setText(toQ(text));
}

// Calls `visit` with the control of `row` as its own type and the option field it shows; not at
// all for a control that shows no field. The kinds and field types fit (checked above).
template <typename Visit> void visitBound(const ControlRow& row, QWidget* widget, Visit&& visit) {
  switch (row.kind) {
  case K::CheckBox:
    visit(static_cast<QCheckBox*>(widget), std::get<bool O::*>(row.field));
    break;
  case K::RadioGroup:
    visit(static_cast<RadioGroup*>(widget), std::get<int O::*>(row.field));
    break;
  case K::ComboBox:
    visit(static_cast<QComboBox*>(widget), std::get<int O::*>(row.field));
    break;
  case K::LineEdit:
    visit(static_cast<QLineEdit*>(widget), std::get<std::string O::*>(row.field));
    break;
  case K::ValueLabel:
    if (const auto* field = std::get_if<std::string O::*>(&row.field)) {
      visit(static_cast<QLabel*>(widget), *field);
    }
    break;
  case K::Caption:
  case K::Button:
    break;
  }
}

} // namespace

std::span<const FrameRow> frameTable() {
  return kFrames;
}

std::span<const ControlRow> controlTable() {
  return kControls;
}

qm::ConversionOptions readControls(const Controls& c, const qm::ConversionOptions& unit) {
  qm::ConversionOptions o = unit;
  for (std::size_t i = 0; i < std::size(kControls); ++i) {
    visitBound(kControls[i], c.rows[i],
               [&](const auto* widget, auto field) { o.*field = valueOf(widget); });
  }
  // A text that is no count the settings file takes (0 to kMaxQueueJobs) keeps the count.
  if (std::int32_t count = 0;
      qm::tryParseStrictInt(o.Edit_Queue_Jobs, count) && count >= 0 && count <= qm::kMaxQueueJobs) {
    o.QueueJobs = count;
  }
  return o;
}

void showControls(const Controls& c, const qm::ConversionOptions& o) {
  for (std::size_t i = 0; i < std::size(kControls); ++i) {
    visitBound(kControls[i], c.rows[i], [&](auto* widget, auto field) { show(widget, o.*field); });
  }
}
