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

// A page whose grid gives its spare height to `stretchRow`.
constexpr FrameRow page(Frame id, const char* title, int stretchRow) {
  return {.id = id, .host = FrameRow::Page, .title = title, .stretchRow = stretchRow};
}
// A page holding one frame at its top.
constexpr FrameRow topPage(Frame id, const char* title) {
  return {.id = id,
          .host = FrameRow::Page,
          .title = title,
          .arrangement = A::Column,
          .stretchAtEnd = true};
}
constexpr FrameRow groupBox(Frame id, const char* title, Arrangement arrangement, Place at) {
  return {
      .id = id, .host = FrameRow::GroupBox, .title = title, .arrangement = arrangement, .at = at};
}
// A row of controls followed by empty space.
constexpr FrameRow row(Frame id, Place at) {
  return {
      .id = id, .host = FrameRow::Layout, .arrangement = A::Row, .at = at, .stretchAtEnd = true};
}
// A row of controls whose last one takes the spare width.
constexpr FrameRow fullRow(Frame id, Place at) {
  return {.id = id, .host = FrameRow::Layout, .arrangement = A::Row, .at = at};
}
constexpr FrameRow stretchingColumn(FrameRow frame, int column) {
  frame.stretchColumn = column;
  return frame;
}
// A group box or control whose panel is tinted with `hue`.
template <typename Row> constexpr Row tinted(Row row, QRgb hue) {
  row.tint = hue;
  return row;
}

constexpr FrameRow kFrames[] = {
    page(F::InputPage, "Input settings", 4),
    groupBox(F::InputAspect, "Aspect ratio", A::Column, {F::InputPage, 0, 1}),
    row(F::InputPictureRow, {F::InputPage, 2, 0}),
    groupBox(F::InputShift, "Stereoscopic time-shift", A::Grid, {F::InputPage, 1, 1}),
    row(F::InputOffsetRow, {F::InputShift, 0, 0}),
    row(F::InputAudioRow, {F::InputPage, 2, 1}),

    page(F::OutputPage, "Output settings", 4),
    fullRow(F::OutputPrefixRow, {F::OutputPage, 1, 0}),
    row(F::OutputColourRow, {F::OutputPage, 2, 0}),
    groupBox(F::OutputSize, "Final L, R size", A::Grid, {F::OutputPage, 0, 1, 3, 1}),
    groupBox(F::OutputAspect, "Output aspect ratio", A::Column, {F::OutputPage, 0, 2}),
    groupBox(F::OutputMirroring, "Mirroring", A::Grid, {F::OutputPage, 1, 2, 2, 1}),

    page(F::FrameRatesPage, "Frame rates", 4),
    row(F::FrameRatesUserRow, {F::FrameRatesPage, 2, 0}),

    page(F::AdvancedPage, "Advanced", 2),
    tinted(groupBox(F::AdvancedBlending, "Blending frames", A::Grid, {F::AdvancedPage, 0, 1}),
           qRgb(0x00, 0xA0, 0x00)),
    tinted(
        stretchingColumn(
            groupBox(F::AdvancedDeshaker, "Deshaker", A::Grid, {F::AdvancedPage, 1, 0, 1, 2}), 1),
        qRgb(0x20, 0x70, 0xE0)),

    topPage(F::FfmpegPage, "FFmpeg"),
    stretchingColumn(groupBox(F::FfmpegGroup, "FFmpeg Encoding", A::Grid, {F::FfmpegPage}), 1),

    topPage(F::VirtualDubPage, "VirtualDub"),
    stretchingColumn(
        groupBox(F::VirtualDubGroup, "VirtualDub files and settings", A::Grid, {F::VirtualDubPage}),
        1),

    {.id = F::Below, .host = FrameRow::BelowPages, .stretchColumn = 4},
    fullRow(F::BelowJobsRow, {F::Below, 0, 3}),
};

constexpr const char* kFinalSizeHint =
    "Final size per left or right picture. E.g. LR will have double horizontal size";

// The controls that show an option take their names from the option's row (optionTable()).
constexpr ControlRow checkBox(bool O::*field, Place at, const char* caption, const char* hint) {
  return {.kind = K::CheckBox, .field = field, .at = at, .caption = caption, .hint = hint};
}
constexpr ControlRow radioGroup(int O::*field, Place at, const char* caption, int columns,
                                const char* hint) {
  return {.kind = K::RadioGroup,
          .field = field,
          .at = at,
          .caption = caption,
          .hint = hint,
          .columns = columns};
}
constexpr ControlRow comboBox(int O::*field, Place at, const char* hint) {
  return {.kind = K::ComboBox, .field = field, .at = at, .hint = hint};
}
constexpr ControlRow lineEdit(std::string O::*field, Place at, const char* hint) {
  return {.kind = K::LineEdit, .field = field, .at = at, .hint = hint};
}
// A line edit for a number or a short text, holding `text` at first.
constexpr ControlRow shortEdit(std::string O::*field, Place at, const char* text,
                               const char* hint) {
  ControlRow row = lineEdit(field, at, hint);
  row.text = text;
  row.narrow = true;
  return row;
}
constexpr ControlRow button(const char* name, Place at, const char* caption, const char* hint) {
  return {.name = name, .kind = K::Button, .at = at, .caption = caption, .hint = hint};
}
// A label showing the option `field`, `text` at first.
constexpr ControlRow valueLabel(std::string O::*field, Place at, const char* text) {
  return {.kind = K::ValueLabel, .field = field, .at = at, .text = text};
}
// A label showing a text the window sets, `text` at first.
constexpr ControlRow shownText(const char* name, Place at, const char* text) {
  return {.name = name, .kind = K::ValueLabel, .at = at, .text = text};
}
// The caption of the control in the next row.
constexpr ControlRow caption(Place at, const char* caption) {
  return {.kind = K::Caption, .at = at, .caption = caption};
}
constexpr ControlRow namedCaption(const char* name, Place at, const char* caption,
                                  const char* hint) {
  return {.name = name, .kind = K::Caption, .at = at, .caption = caption, .hint = hint};
}
constexpr ControlRow statusOnly(ControlRow row) {
  row.tooltip = false;
  return row;
}
// A combo box whose text can be typed, `text` at first.
constexpr ControlRow editable(ControlRow row, const char* text) {
  row.editable = true;
  row.text = text;
  return row;
}

constexpr ControlRow kControls[] = {
    // Page "Input settings"
    radioGroup(&O::RadioGroup_Input_Format, {F::InputPage, 0, 0}, "Input Format", 1, ""),
    radioGroup(&O::RadioGroup_Import_Options, {F::InputPage, 1, 0}, "Import Options", 1,
               "AviSynth option when importing original input files. For most AVI files, use "
               "AVISource. If it does not work, try DirectShowSource."),
    namedCaption("Label_picture_FR", {F::InputPictureRow}, "Import Picture FR", ""),
    shortEdit(&O::Edit_import_picture_FR, {F::InputPictureRow}, "25",
              "Frame-rate of imported pictures"),
    checkBox(&O::CheckBox_MVC_Ref, {F::InputPage, 3, 0}, "Separate files MVC reference",
             "You can choose left and right input files by choosing original mp4 (mvc) files "
             "instead of separate left and right files to make faster selection. The programme "
             "will automatically search for its -l.avi and -r.avi files, or else _l.avi and "
             "_r.avi. Note that separate files should EXIST before importing such files. Separated "
             "files should be in the same directory as original mvc files."),
    checkBox(&O::CheckBox_Input_HW, {F::InputAspect}, "Half width",
             "Denoting that input files are squeezed horizontally."),
    checkBox(&O::CheckBox_Input_HH, {F::InputAspect}, "Half height",
             "Denoting that input files are squeezed vertically."),
    checkBox(&O::CheckBox_Input_SF, {F::InputAspect}, "Separate fields",
             "Letting know that input video has separate fields (usually for interlaced video "
             "separated into fields). The video should be squeezed vertically."),
    caption({F::InputOffsetRow}, "Offset frames"),
    shortEdit(
        &O::Edit_Offset, {F::InputOffsetRow}, "0",
        "Positive number means that right clip should be advanced by denoted number of frames"),
    button("Button_Find_Offset", {F::InputOffsetRow}, "Find",
           "Finds the offset of a pair of clips from their sound, or else their pictures, and puts "
           "it in the box"),
    checkBox(&O::CheckBox_Offset_Per_Pair, {F::InputShift, 1, 0}, "Each pair its own",
             "Each pair of a conversion gets the offset found for it, instead of the box's"),
    shownText("Label_Offset_Found", {F::InputShift, 2, 0}, ""),
    button("Button_Preview", {F::InputOffsetRow}, "Preview",
           "Shows one frame of a pair as the output will look"),
    namedCaption("Label_Audio_Frames_Cut", {F::InputAudioRow}, "Audio frames cut:",
                 "Number of audio frames cut at the end of video. Useful when importing from "
                 "DebugMode frame server."),
    shortEdit(&O::Edit_Audio_Frames_Cut, {F::InputAudioRow}, "0", ""),

    // Page "Output settings"
    radioGroup(&O::RadioGroup_Output_Format, {F::OutputPage, 0, 0}, "Output Format", 1,
               "Choose output format (separate files, L-R or O-U)."),
    caption({F::OutputPrefixRow}, "File prefix:"),
    lineEdit(&O::Edit_Prefix, {F::OutputPrefixRow},
             "Prefix for output filename(s). Note that intermediate deinterlaced separate files "
             "will have fixed DI_ prefix and not File prefix."),
    caption({F::OutputColourRow}, "Colo(u)r space"),
    comboBox(&O::ComboBox_Colour, {F::OutputColourRow},
             "Force output colour space (YV12=4:2:0, YUY2=4:2:2, RGB=4:4:4)"),
    caption({F::OutputSize, 0, 0}, "H"),
    statusOnly(shortEdit(&O::Edit_final_H, {F::OutputSize, 0, 1}, "1920", kFinalSizeHint)),
    caption({F::OutputSize, 1, 0}, "V"),
    statusOnly(shortEdit(&O::Edit_final_V, {F::OutputSize, 1, 1}, "1080", kFinalSizeHint)),
    checkBox(&O::CheckBox_change_final_HV, {F::OutputSize, 2, 0, 1, 2}, "Change final size",
             "To modify the final size of Avisynth clips"),
    caption({F::OutputSize, 3, 0}, "Blur "),
    statusOnly(
        shortEdit(&O::Edit_Blur, {F::OutputSize, 3, 1}, "0",
                  "Amount of blur, use it when downsizing the video. Try with value around 1.")),
    checkBox(&O::CheckBox_Output_SF, {F::OutputAspect}, "Separate fields",
             "Separate video fields. E.g. from interlaced frames we get separate fields with "
             "squeezed height and with 2-times higher frame-rate."),
    checkBox(&O::CheckBox_Output_HW, {F::OutputAspect}, "Half width",
             "Output format will have squeezed width by half"),
    checkBox(&O::CheckBox_Output_HH, {F::OutputAspect}, "Half height",
             "Output format will have squeezed height by half"),
    checkBox(&O::CheckBox_HML, {F::OutputMirroring, 0, 0}, "H Mirror L",
             "Horizontal mirror of the left picture"),
    checkBox(&O::CheckBox_VML, {F::OutputMirroring, 0, 1}, "V Mirror L",
             "Vertical mirror of the left picture"),
    checkBox(&O::CheckBox_HMR, {F::OutputMirroring, 1, 0}, "H Mirror R",
             "Horizontal mirror of the right picture"),
    checkBox(&O::CheckBox_VMR, {F::OutputMirroring, 1, 1}, "V Mirror R",
             "Vertical mirror of the right picture"),
    checkBox(&O::CheckBox_Reverse_LR, {F::OutputPage, 3, 0}, "Reverse L-R",
             "Reverse left and right view in the output files. If mono output is chosen, then "
             "right file will be exported."),

    // Page "Frame rates"
    radioGroup(&O::RadioGroup_Repeat, {F::FrameRatesPage, 0, 0}, "Repeat or skip frames", 3,
               "Use if you want to repeat frames or skip frames (i.e. for 60p to 24p conversion, "
               "use 1/2.5 frames option)"),
    radioGroup(&O::RadioGroup_FrameRates, {F::FrameRatesPage, 1, 0}, "Output frame rates", 2,
               "Define output frame rate. It won't repeat or skip frames by default. Sound pitch "
               "might change."),
    caption({F::FrameRatesUserRow}, "User frame rate Numer:"),
    shortEdit(&O::Edit_FR_Num, {F::FrameRatesUserRow}, "30000",
              "Numerator of the user-defined frame-rate. Usually 1000-times higher than desired."),
    caption({F::FrameRatesUserRow}, "Denom:"),
    shortEdit(&O::Edit_FR_Den, {F::FrameRatesUserRow}, "1001",
              "Denominator of the user-defined output frame-rate. For NTSC frame-rates, choose "
              "1001, otherwise 1000."),
    radioGroup(
        &O::RadioGroup_Pitch, {F::FrameRatesPage, 3, 0}, "Frame rate sound options", 2,
        "What happens with the sound when changing frame rates or repeating/skipping frames. The "
        "default is \"No change\": the sound is left as it is, and sound and video might not be "
        "synchronised (of the same length). \"Change pitch\" lets the sound follow the new speed, "
        "which changes its pitch, and resamples it to its original rate."),

    // Page "Advanced"
    tinted(radioGroup(&O::RadioGroup_Colour_Match, {F::AdvancedPage, 0, 0},
                      "Colo(u)r match reference", 1, "Match colours of left and right clip"),
           qRgb(0x80, 0x80, 0x80)),
    radioGroup(&O::RadioGroup_Blend_TL, {F::AdvancedBlending, 0, 0, 1, 2},
               "Blend frames or make time-lapse", 1,
               "Blending several frames to get temporal blur or to increase video speed"),
    caption({F::AdvancedBlending, 1, 0}, "Blended frames:"),
    comboBox(&O::ComboBox_Blend, {F::AdvancedBlending, 1, 1},
             "How many frames to blend or increase speed"),
    checkBox(&O::CheckBox_180, {F::AdvancedBlending, 2, 0}, "180\u00B0 Shutter",
             "The resultant video will have 180 degrees shutter angle"),
    checkBox(&O::CheckBox_Blend_RightSound, {F::AdvancedBlending, 2, 1}, "Use R audio",
             "Use right audio instead of left"),
    checkBox(&O::CheckBox_Deshake, {F::AdvancedDeshaker, 0, 0}, "Deshaker",
             "The video will be deshaken by a 2-stage procedure"),
    checkBox(&O::CheckBox_Deshake_Alike, {F::AdvancedDeshaker, 0, 1}, "Stabilise both eyes alike",
             "Stabilise both views with the left view's motion (separate output): stabilised "
             "apart, the eyes drift apart vertically and in rotation"),
    button("Button_VDub_Plugin", {F::AdvancedDeshaker, 1, 0}, "Deshaker vdf plugin",
           "Select the Deshaker *.vdf file in VirtualDub Plugins directory"),
    valueLabel(&O::Label_VDub_Plugin, {F::AdvancedDeshaker, 1, 1}, "_   "),
    button("Button_Deshaker_Settings", {F::AdvancedDeshaker, 2, 0}, "Deshaker vcf settings",
           "Load VirtualDub vcf file containing deshaker settings"),

    // Page "FFmpeg", in the order of its tab key
    caption({F::FfmpegGroup, 1, 0}, "Preset"),
    editable(comboBox(&O::ComboBox_FF_codec, {F::FfmpegGroup, 1, 1}, "Select encoder preset"),
             "utvideo"),
    button("Button_new_preset", {F::FfmpegGroup, 5, 2}, "Save New Preset",
           "Save the Preset with shown parameters, name and extension"),
    caption({F::FfmpegGroup, 2, 0, 1, 3}, "Parameters"),
    lineEdit(&O::Edit_coding_presets, {F::FfmpegGroup, 3, 0, 1, 3},
             "Parameters of the chosen preset"),
    caption({F::FfmpegGroup, 4, 0}, "New preset name"),
    lineEdit(&O::Edit_preset_name, {F::FfmpegGroup, 4, 1},
             "The new preset name. Don't forget to click button \"Save new preset\" for saving"),
    caption({F::FfmpegGroup, 5, 0}, "Video extension"),
    shortEdit(&O::Edit_Video_Extension,
              {.frame = F::FfmpegGroup, .row = 5, .column = 1, .alignLeft = true}, "",
              "The resultant video extension for the chosen preset"),
    button("Button5", {F::FfmpegGroup, 0, 0}, "Select ffmpeg.exe",
           "Select the location of the ffmpeg.exe file"),
    valueLabel(&O::Label_ffmpeg, {F::FfmpegGroup, 0, 1, 1, 2}, ""),
    button("Button_Delete_Preset", {F::FfmpegGroup, 1, 2}, "Delete preset",
           "Delete the chosen preset above"),

    // Page "VirtualDub"
    button("Button1", {F::VirtualDubGroup, 0, 0}, "VCF for deinterlacing", ""),
    lineEdit(&O::Edit_vcf_deint, {F::VirtualDubGroup, 0, 1},
             "Choose VCF VirtualDub file used for deinterlacing video clips (including encoder "
             "selection)."),
    button("Button2", {F::VirtualDubGroup, 1, 0}, "VCF for separate output", ""),
    lineEdit(&O::Edit_vcf_separate, {F::VirtualDubGroup, 1, 1},
             "Choose VirtualDub VCF file used when exporting separate files."),
    button("Button3", {F::VirtualDubGroup, 2, 0}, "VCF for LR or OU output", ""),
    lineEdit(&O::Edit_vcf_LR, {F::VirtualDubGroup, 2, 1},
             "Choose VirtualDub VCF file used when exporting side-by-side and over-under files."),
    button("Button4", {F::VirtualDubGroup, 3, 0}, "VirtualDub #2", ""),
    lineEdit(&O::Edit_VD2, {F::VirtualDubGroup, 3, 1},
             "Select VirtualDub.exe file in another (not original) directory. Use it if wanting to "
             "speed up the encoding process, especially during deinterlacing when using MSU "
             "deinterlacer. Don't forget to choose \"Use 2 VirtualDubs\" option below."),
    checkBox(&O::CheckBox_Output_DI, {F::VirtualDubGroup, 4, 0, 1, 2}, "Deinterlace",
             "Deinterlace the footage. Don't forget to choose VirtualDub VCF file for "
             "deinterlacing above. If output format = \"separate files\" and there is no "
             "repeat/skipped frames or change of output frame-rates, only intermediate "
             "deinterlaced files will be created with avs files."),
    statusOnly(checkBox(&O::CheckBox_Output_DI_Phase, {F::VirtualDubGroup, 5, 0, 1, 2},
                        "Do only deinterlace phase",
                        "If checked, deinterlace will be executed, but the final file will be only "
                        "in Avisynth form (*.avs)")),

    // Below the pages
    checkBox(&O::CheckBox_ffmpeg_make, {F::Below, 0, 0}, "Make ffmpeg *.bat file",
             "Make ffmpeg encoding file in the form of *.bat file with the same name as created "
             "Avisynth file"),
    statusOnly(checkBox(&O::CheckBox_Execute_ffmpeg, {F::Below, 0, 1}, "Execute ffmpeg",
                        "The ffmpeg bat file will be run after selection of input files")),
    checkBox(&O::CheckBox_VD_MakeJobs, {F::Below, 1, 0}, "Make VirtualDub Job file(s)",
             "Make VirtualDub job file and run VirtualDub(s) if desired"),
    checkBox(&O::CheckBox_Execute_VD, {F::Below, 1, 1}, "Execute VirtualDub",
             "After selection of files, VirtualDub will be started"),
    checkBox(&O::CheckBox_2VD, {F::Below, 1, 2}, "Use 2 VirtualDubs (faster)",
             "Use two VirtualDubs working in parallel to increase deinterlacing/coding speed. "
             "Don't forget to select VirtualDub #2 exe file location above (you can copy entire "
             "original VirtualDub directory with sub-directories to some other location, first!)."),
    checkBox(&O::CheckBox_Encode_Queue, {F::Below, 0, 2}, "Encode with the queue",
             "Instead of starting the batch file and VirtualDub, run the encodes of the files "
             "written here, several at once, in the order they need, with progress, a log per "
             "encode and cancel"),
    caption({F::BelowJobsRow}, "Encodes at once:"),
    // The box takes what the settings file takes (its option's range); nothing else can be typed.
    shortEdit(&O::Edit_Queue_Jobs, {F::BelowJobsRow}, "0",
              "How many encodes of the queue run at once; 0: as many as the computer has cores"),
};

// What the tables must hold, checked when the program is built: each frame made after its
// parent, each control's field of the type its kind shows, each control named either by its
// option or by itself, each own name and each bound field once, a caption before the control it
// names, no two members of a grid in one cell, and no column or row holding both frames and
// controls. That each bound field has its option row, and each option with a control its
// control, the window's catalogue test checks.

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
    const bool bound = !std::holds_alternative<std::monostate>(row.field);
    if (bound ? !name.empty() : name.empty() && row.kind != K::Caption) {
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

// A column or row takes its members in table order, frames (made first) before controls: so it
// holds only one of the two.
constexpr bool boxesHoldOneKind() {
  for (const FrameRow& frame : kFrames) {
    if (frame.at && std::ranges::any_of(kControls, [&](const ControlRow& row) {
          return row.at.frame == frame.at->frame &&
                 kFrames[static_cast<std::size_t>(row.at.frame)].arrangement != A::Grid;
        })) {
      return false;
    }
  }
  return true;
}
static_assert(boxesHoldOneKind());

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

const qm::OptionRow* optionOf(const ControlRow& row) {
  return qm::optionRowOf(row.field);
}

const char* controlName(const ControlRow& row) {
  if (std::holds_alternative<std::monostate>(row.field)) {
    return row.name;
  }
  const qm::OptionRow* option = optionOf(row);
  return option != nullptr ? option->name : "";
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
