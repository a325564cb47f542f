#include "app/pages.h"

#include "app/radiogroup.h"
#include "settings/settingsfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Hints shown in the status bar only, not as tooltips.
constexpr bool kStatusOnly = false;

template <typename W> W* named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                    bool tooltip = true) {
  auto* box = named(new QCheckBox(caption, parent), name);
  setHint(box, hint, tooltip);
  return box;
}

QLineEdit* lineEdit(QWidget* parent, const char* name, const QString& text, const QString& hint,
                    bool tooltip = true) {
  auto* edit = named(new QLineEdit(text, parent), name);
  if (!hint.isEmpty()) {
    setHint(edit, hint, tooltip);
  }
  return edit;
}

// Boxes for a number or a short text need not stretch over the page.
QLineEdit* narrow(QLineEdit* edit) {
  edit->setMaximumWidth(90);
  return edit;
}

QLabel* label(QWidget* parent, const QString& caption, QWidget* buddy) {
  auto* text = new QLabel(caption, parent);
  text->setTextFormat(Qt::PlainText);
  text->setBuddy(buddy);
  return text;
}

// A label that holds a value (a path) rather than a caption.
QLabel* valueLabel(QWidget* parent, const char* name, const QString& text) {
  auto* holder = named(new QLabel(text, parent), name);
  holder->setTextFormat(Qt::PlainText);
  holder->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return holder;
}

// The items of the stored index that the control `name` holds, as the table of settings keys
// names them.
QStringList storedItems(const char* name) {
  QStringList items;
  for (const std::string& item : qm::SettingsKeyItems(name)) {
    items << QString::fromUtf8(item);
  }
  return items;
}

RadioGroup* radioGroup(QWidget* parent, const char* name, const QString& caption, int columns,
                       const QString& hint) {
  auto* group = named(new RadioGroup(caption, storedItems(name), columns, parent), name);
  group->setItemIndex(0);
  if (!hint.isEmpty()) {
    setHint(group, hint);
  }
  return group;
}

QComboBox* comboBox(QWidget* parent, const char* name, const QString& hint) {
  auto* box = named(new QComboBox(parent), name);
  box->addItems(storedItems(name));
  setHint(box, hint);
  return box;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption,
                    const QString& hint) {
  auto* push = named(new QPushButton(caption, parent), name);
  if (!hint.isEmpty()) {
    setHint(push, hint);
  }
  return push;
}

// Fills a panel with a tint of the current palette's window colour before the panel paints
// itself, so that its text stays readable under every theme, dark ones included.
class PanelTint : public QObject {
public:
  PanelTint(QWidget* panel, const QColor& hue) : QObject(panel), m_hue(hue) {
    panel->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      auto* panel = static_cast<QWidget*>(watched);
      QPainter painter(panel);
      painter.fillRect(panel->rect(), panelColour(panel->palette(), m_hue));
    }
    return false;
  }

private:
  QColor m_hue;
};

void tint(QWidget* panel, const QColor& hue) {
  new PanelTint(panel, hue);
}

QWidget* addPage(QTabWidget* pages, const QString& caption) {
  auto* page = new QWidget(pages);
  pages->addTab(page, caption);
  return page;
}

void buildInputPage(QWidget* page, Controls& c) {
  auto* layout = new QGridLayout(page);

  c.RadioGroup_Input_Format = radioGroup(page, "RadioGroup_Input_Format", "Input Format", 1, {});
  c.RadioGroup_Import_Options = radioGroup(
      page, "RadioGroup_Import_Options", "Import Options", 1,
      "AviSynth option when importing original input files. For most AVI files, use AVISource. "
      "If it does not work, try DirectShowSource.");
  c.Edit_import_picture_FR =
      narrow(lineEdit(page, "Edit_import_picture_FR", "25", "Frame-rate of imported pictures"));
  c.Label_picture_FR =
      named(label(page, "Import Picture FR", c.Edit_import_picture_FR), "Label_picture_FR");
  c.CheckBox_MVC_Ref = checkBox(
      page, "CheckBox_MVC_Ref", "Separate files MVC reference",
      "You can choose left and right input files by choosing original mp4 (mvc) files instead of "
      "separate left and right files to make faster selection. The programme will automatically "
      "search for its -l.avi and -r.avi files, or else _l.avi and _r.avi. Note that separate "
      "files should EXIST before importing such files. Separated files should be in the "
      "same directory as original mvc files.");

  auto* aspect = new QGroupBox("Aspect ratio", page);
  auto* aspectLayout = new QVBoxLayout(aspect);
  c.CheckBox_Input_HW = checkBox(aspect, "CheckBox_Input_HW", "Half width",
                                 "Denoting that input files are squeezed horizontally.");
  c.CheckBox_Input_HH = checkBox(aspect, "CheckBox_Input_HH", "Half height",
                                 "Denoting that input files are squeezed vertically.");
  c.CheckBox_Input_SF = checkBox(
      aspect, "CheckBox_Input_SF", "Separate fields",
      "Letting know that input video has separate fields (usually for interlaced video separated "
      "into fields). The video should be squeezed vertically.");
  aspectLayout->addWidget(c.CheckBox_Input_HW);
  aspectLayout->addWidget(c.CheckBox_Input_HH);
  aspectLayout->addWidget(c.CheckBox_Input_SF);

  auto* shift = new QGroupBox("Stereoscopic time-shift", page);
  auto* shiftLayout = new QGridLayout(shift);
  c.Edit_Offset =
      narrow(lineEdit(shift, "Edit_Offset", "0",
                      "Positive number means that right clip should be advanced by denoted "
                      "number of frames"));
  c.Button_Find_Offset = button(shift, "Button_Find_Offset", "Find",
                                "Finds the offset of a pair of clips from their sound, or else "
                                "their pictures, and puts it in the box");
  c.CheckBox_Offset_Per_Pair =
      checkBox(shift, "CheckBox_Offset_Per_Pair", "Each pair its own",
               "Each pair of a conversion gets the offset found for it, instead of the box's");
  c.Label_Offset_Found = valueLabel(shift, "Label_Offset_Found", {});
  c.Button_Preview = button(shift, "Button_Preview", "Preview",
                            "Shows one frame of a pair as the output will look");
  auto* offsetRow = new QHBoxLayout;
  offsetRow->addWidget(label(shift, "Offset frames", c.Edit_Offset));
  offsetRow->addWidget(c.Edit_Offset);
  offsetRow->addWidget(c.Button_Find_Offset);
  offsetRow->addWidget(c.Button_Preview);
  offsetRow->addStretch();
  shiftLayout->addLayout(offsetRow, 0, 0);
  shiftLayout->addWidget(c.CheckBox_Offset_Per_Pair, 1, 0);
  shiftLayout->addWidget(c.Label_Offset_Found, 2, 0);

  c.Edit_Audio_Frames_Cut = narrow(lineEdit(page, "Edit_Audio_Frames_Cut", "0", {}));
  auto* audioLabel =
      named(label(page, "Audio frames cut:", c.Edit_Audio_Frames_Cut), "Label_Audio_Frames_Cut");
  setHint(audioLabel, "Number of audio frames cut at the end of video. Useful when importing from "
                      "DebugMode frame server.");

  auto* pictureRow = new QHBoxLayout;
  pictureRow->addWidget(c.Label_picture_FR);
  pictureRow->addWidget(c.Edit_import_picture_FR);
  pictureRow->addStretch();
  auto* audioRow = new QHBoxLayout;
  audioRow->addWidget(audioLabel);
  audioRow->addWidget(c.Edit_Audio_Frames_Cut);
  audioRow->addStretch();

  layout->addWidget(c.RadioGroup_Input_Format, 0, 0);
  layout->addWidget(c.RadioGroup_Import_Options, 1, 0);
  layout->addLayout(pictureRow, 2, 0);
  layout->addWidget(c.CheckBox_MVC_Ref, 3, 0);
  layout->addWidget(aspect, 0, 1);
  layout->addWidget(shift, 1, 1);
  layout->addLayout(audioRow, 2, 1);
  layout->setRowStretch(4, 1);
}

void buildOutputPage(QWidget* page, Controls& c) {
  auto* layout = new QGridLayout(page);

  c.RadioGroup_Output_Format = radioGroup(page, "RadioGroup_Output_Format", "Output Format", 1,
                                          "Choose output format (separate files, L-R or O-U).");
  c.Edit_Prefix = lineEdit(page, "Edit_Prefix", {},
                           "Prefix for output filename(s). Note that intermediate deinterlaced "
                           "separate files will have fixed DI_ prefix and not File prefix.");
  auto* prefixLabel = label(page, "File prefix:", c.Edit_Prefix);
  c.ComboBox_Colour = comboBox(page, "ComboBox_Colour",
                               "Force output colour space (YV12=4:2:0, YUY2=4:2:2, RGB=4:4:4)");
  auto* colourLabel = label(page, "Colo(u)r space", c.ComboBox_Colour);

  const QString sizeHint =
      "Final size per left or right picture. E.g. LR will have double horizontal size";
  auto* size = new QGroupBox("Final L, R size", page);
  auto* sizeLayout = new QGridLayout(size);
  c.Edit_final_H = narrow(lineEdit(size, "Edit_final_H", "1920", sizeHint, kStatusOnly));
  c.Edit_final_V = narrow(lineEdit(size, "Edit_final_V", "1080", sizeHint, kStatusOnly));
  c.CheckBox_change_final_HV = checkBox(size, "CheckBox_change_final_HV", "Change final size",
                                        "To modify the final size of Avisynth clips");
  c.Edit_Blur = narrow(lineEdit(
      size, "Edit_Blur", "0",
      "Amount of blur, use it when downsizing the video. Try with value around 1.", kStatusOnly));
  sizeLayout->addWidget(label(size, "H", c.Edit_final_H), 0, 0);
  sizeLayout->addWidget(c.Edit_final_H, 0, 1);
  sizeLayout->addWidget(label(size, "V", c.Edit_final_V), 1, 0);
  sizeLayout->addWidget(c.Edit_final_V, 1, 1);
  sizeLayout->addWidget(c.CheckBox_change_final_HV, 2, 0, 1, 2);
  sizeLayout->addWidget(label(size, "Blur ", c.Edit_Blur), 3, 0);
  sizeLayout->addWidget(c.Edit_Blur, 3, 1);

  auto* aspect = new QGroupBox("Output aspect ratio", page);
  auto* aspectLayout = new QVBoxLayout(aspect);
  c.CheckBox_Output_SF = checkBox(aspect, "CheckBox_Output_SF", "Separate fields",
                                  "Separate video fields. E.g. from interlaced frames we get "
                                  "separate fields with squeezed height and with 2-times higher "
                                  "frame-rate.");
  c.CheckBox_Output_HW = checkBox(aspect, "CheckBox_Output_HW", "Half width",
                                  "Output format will have squeezed width by half");
  c.CheckBox_Output_HH = checkBox(aspect, "CheckBox_Output_HH", "Half height",
                                  "Output format will have squeezed height by half");
  aspectLayout->addWidget(c.CheckBox_Output_SF);
  aspectLayout->addWidget(c.CheckBox_Output_HW);
  aspectLayout->addWidget(c.CheckBox_Output_HH);

  auto* mirroring = new QGroupBox("Mirroring", page);
  auto* mirrorLayout = new QGridLayout(mirroring);
  c.CheckBox_HML =
      checkBox(mirroring, "CheckBox_HML", "H Mirror L", "Horizontal mirror of the left picture");
  c.CheckBox_VML =
      checkBox(mirroring, "CheckBox_VML", "V Mirror L", "Vertical mirror of the left picture");
  c.CheckBox_HMR =
      checkBox(mirroring, "CheckBox_HMR", "H Mirror R", "Horizontal mirror of the right picture");
  c.CheckBox_VMR =
      checkBox(mirroring, "CheckBox_VMR", "V Mirror R", "Vertical mirror of the right picture");
  mirrorLayout->addWidget(c.CheckBox_HML, 0, 0);
  mirrorLayout->addWidget(c.CheckBox_VML, 0, 1);
  mirrorLayout->addWidget(c.CheckBox_HMR, 1, 0);
  mirrorLayout->addWidget(c.CheckBox_VMR, 1, 1);

  c.CheckBox_Reverse_LR =
      checkBox(page, "CheckBox_Reverse_LR", "Reverse L-R",
               "Reverse left and right view in the output files. If mono output is chosen, then "
               "right file will be exported.");

  auto* prefixRow = new QHBoxLayout;
  prefixRow->addWidget(prefixLabel);
  prefixRow->addWidget(c.Edit_Prefix);
  auto* colourRow = new QHBoxLayout;
  colourRow->addWidget(colourLabel);
  colourRow->addWidget(c.ComboBox_Colour);
  colourRow->addStretch();

  layout->addWidget(c.RadioGroup_Output_Format, 0, 0);
  layout->addLayout(prefixRow, 1, 0);
  layout->addLayout(colourRow, 2, 0);
  layout->addWidget(size, 0, 1, 3, 1);
  layout->addWidget(aspect, 0, 2);
  layout->addWidget(mirroring, 1, 2, 2, 1);
  layout->addWidget(c.CheckBox_Reverse_LR, 3, 0);
  layout->setRowStretch(4, 1);
}

void buildFrameRatesPage(QWidget* page, Controls& c) {
  auto* layout = new QGridLayout(page);

  c.RadioGroup_Repeat = radioGroup(page, "RadioGroup_Repeat", "Repeat or skip frames", 3,
                                   "Use if you want to repeat frames or skip frames (i.e. for 60p "
                                   "to 24p conversion, use 1/2.5 frames option)");
  c.RadioGroup_FrameRates = radioGroup(
      page, "RadioGroup_FrameRates", "Output frame rates", 2,
      "Define output frame rate. It won't repeat or skip frames by default. Sound pitch might "
      "change.");
  c.Edit_FR_Num = narrow(lineEdit(
      page, "Edit_FR_Num", "30000",
      "Numerator of the user-defined frame-rate. Usually 1000-times higher than desired."));
  c.Edit_FR_Den = narrow(lineEdit(page, "Edit_FR_Den", "1001",
                                  "Denominator of the user-defined output frame-rate. For NTSC "
                                  "frame-rates, choose 1001, otherwise 1000."));
  c.RadioGroup_Pitch = radioGroup(
      page, "RadioGroup_Pitch", "Frame rate sound options", 2,
      "What happens with the sound when changing frame rates or repeating/skipping frames. The "
      "default is \"No change\": the sound is left as it is, and sound and video might not be "
      "synchronised (of the same length). \"Change pitch\" lets the sound follow the new speed, "
      "which changes its pitch, and resamples it to its original rate.");

  auto* userRow = new QHBoxLayout;
  userRow->addWidget(label(page, "User frame rate Numer:", c.Edit_FR_Num));
  userRow->addWidget(c.Edit_FR_Num);
  userRow->addWidget(label(page, "Denom:", c.Edit_FR_Den));
  userRow->addWidget(c.Edit_FR_Den);
  userRow->addStretch();

  layout->addWidget(c.RadioGroup_Repeat, 0, 0);
  layout->addWidget(c.RadioGroup_FrameRates, 1, 0);
  layout->addLayout(userRow, 2, 0);
  layout->addWidget(c.RadioGroup_Pitch, 3, 0);
  layout->setRowStretch(4, 1);
}

void buildAdvancedPage(QWidget* page, Controls& c) {
  auto* layout = new QGridLayout(page);

  c.RadioGroup_Colour_Match =
      radioGroup(page, "RadioGroup_Colour_Match", "Colo(u)r match reference", 1,
                 "Match colours of left and right clip");
  tint(c.RadioGroup_Colour_Match, QColor(0x80, 0x80, 0x80));

  auto* blending = new QGroupBox("Blending frames", page);
  tint(blending, QColor(0x00, 0xA0, 0x00));
  auto* blendLayout = new QGridLayout(blending);
  c.RadioGroup_Blend_TL =
      radioGroup(blending, "RadioGroup_Blend_TL", "Blend frames or make time-lapse", 1,
                 "Blending several frames to get temporal blur or to increase video speed");
  c.ComboBox_Blend =
      comboBox(blending, "ComboBox_Blend", "How many frames to blend or increase speed");
  c.CheckBox_180 = checkBox(blending, "CheckBox_180", "180\u00B0 Shutter",
                            "The resultant video will have 180 degrees shutter angle");
  c.CheckBox_Blend_RightSound = checkBox(blending, "CheckBox_Blend_RightSound", "Use R audio",
                                         "Use right audio instead of left");
  blendLayout->addWidget(c.RadioGroup_Blend_TL, 0, 0, 1, 2);
  blendLayout->addWidget(label(blending, "Blended frames:", c.ComboBox_Blend), 1, 0);
  blendLayout->addWidget(c.ComboBox_Blend, 1, 1);
  blendLayout->addWidget(c.CheckBox_180, 2, 0);
  blendLayout->addWidget(c.CheckBox_Blend_RightSound, 2, 1);

  auto* deshaker = new QGroupBox("Deshaker", page);
  tint(deshaker, QColor(0x20, 0x70, 0xE0));
  auto* deshakeLayout = new QGridLayout(deshaker);
  c.CheckBox_Deshake = checkBox(deshaker, "CheckBox_Deshake", "Deshaker",
                                "The video will be deshaken by a 2-stage procedure");
  c.CheckBox_Deshake_Alike =
      checkBox(deshaker, "CheckBox_Deshake_Alike", "Stabilise both eyes alike",
               "Stabilise both views with the left view's motion (separate output): stabilised "
               "apart, the eyes drift apart vertically and in rotation");
  c.Button_VDub_Plugin = button(deshaker, "Button_VDub_Plugin", "Deshaker vdf plugin",
                                "Select the Deshaker *.vdf file in VirtualDub Plugins directory");
  c.Label_VDub_Plugin = valueLabel(deshaker, "Label_VDub_Plugin", "_   ");
  c.Button_Deshaker_Settings = button(deshaker, "Button_Deshaker_Settings", "Deshaker vcf settings",
                                      "Load VirtualDub vcf file containing deshaker settings");
  deshakeLayout->addWidget(c.CheckBox_Deshake, 0, 0);
  deshakeLayout->addWidget(c.CheckBox_Deshake_Alike, 0, 1);
  deshakeLayout->addWidget(c.Button_VDub_Plugin, 1, 0);
  deshakeLayout->addWidget(c.Label_VDub_Plugin, 1, 1);
  deshakeLayout->addWidget(c.Button_Deshaker_Settings, 2, 0);
  deshakeLayout->setColumnStretch(1, 1);

  layout->addWidget(c.RadioGroup_Colour_Match, 0, 0);
  layout->addWidget(blending, 0, 1);
  layout->addWidget(deshaker, 1, 0, 1, 2);
  layout->setRowStretch(2, 1);
}

void buildFfmpegPage(QWidget* page, Controls& c) {
  auto* pageLayout = new QVBoxLayout(page);
  auto* group = new QGroupBox("FFmpeg Encoding", page);
  pageLayout->addWidget(group);
  pageLayout->addStretch();
  auto* layout = new QGridLayout(group);

  c.Button5 =
      button(group, "Button5", "Select ffmpeg.exe", "Select the location of the ffmpeg.exe file");
  c.Label_ffmpeg = valueLabel(group, "Label_ffmpeg", {});
  c.ComboBox_FF_codec = comboBox(group, "ComboBox_FF_codec", "Select encoder preset");
  c.ComboBox_FF_codec->setEditable(true);
  c.ComboBox_FF_codec->setInsertPolicy(QComboBox::NoInsert);
  c.ComboBox_FF_codec->setEditText("utvideo");
  c.Button_Delete_Preset =
      button(group, "Button_Delete_Preset", "Delete preset", "Delete the chosen preset above");
  c.Edit_coding_presets =
      lineEdit(group, "Edit_coding_presets", {}, "Parameters of the chosen preset");
  c.Edit_preset_name = lineEdit(group, "Edit_preset_name", {},
                                "The new preset name. Don't forget to click button \"Save new "
                                "preset\" for saving");
  c.Edit_Video_Extension = lineEdit(group, "Edit_Video_Extension", {},
                                    "The resultant video extension for the chosen preset");
  narrow(c.Edit_Video_Extension);
  c.Button_new_preset = button(group, "Button_new_preset", "Save New Preset",
                               "Save the Preset with shown parameters, name and extension");

  layout->addWidget(c.Button5, 0, 0);
  layout->addWidget(c.Label_ffmpeg, 0, 1, 1, 2);
  layout->addWidget(label(group, "Preset", c.ComboBox_FF_codec), 1, 0);
  layout->addWidget(c.ComboBox_FF_codec, 1, 1);
  layout->addWidget(c.Button_Delete_Preset, 1, 2);
  layout->addWidget(label(group, "Parameters", c.Edit_coding_presets), 2, 0, 1, 3);
  layout->addWidget(c.Edit_coding_presets, 3, 0, 1, 3);
  layout->addWidget(label(group, "New preset name", c.Edit_preset_name), 4, 0);
  layout->addWidget(c.Edit_preset_name, 4, 1);
  layout->addWidget(label(group, "Video extension", c.Edit_Video_Extension), 5, 0);
  layout->addWidget(c.Edit_Video_Extension, 5, 1, Qt::AlignLeft);
  layout->addWidget(c.Button_new_preset, 5, 2);
  layout->setColumnStretch(1, 1);

  QWidget::setTabOrder(c.ComboBox_FF_codec, c.Button_new_preset);
  QWidget::setTabOrder(c.Button_new_preset, c.Edit_coding_presets);
  QWidget::setTabOrder(c.Edit_coding_presets, c.Edit_preset_name);
  QWidget::setTabOrder(c.Edit_preset_name, c.Edit_Video_Extension);
  QWidget::setTabOrder(c.Edit_Video_Extension, c.Button5);
  QWidget::setTabOrder(c.Button5, c.Button_Delete_Preset);
}

void buildVirtualDubPage(QWidget* page, Controls& c) {
  auto* pageLayout = new QVBoxLayout(page);
  auto* group = new QGroupBox("VirtualDub files and settings", page);
  pageLayout->addWidget(group);
  pageLayout->addStretch();
  auto* layout = new QGridLayout(group);

  c.Button1 = button(group, "Button1", "VCF for deinterlacing", {});
  c.Edit_vcf_deint = lineEdit(group, "Edit_vcf_deint", {},
                              "Choose VCF VirtualDub file used for deinterlacing video clips "
                              "(including encoder selection).");
  c.Button2 = button(group, "Button2", "VCF for separate output", {});
  c.Edit_vcf_separate = lineEdit(group, "Edit_vcf_separate", {},
                                 "Choose VirtualDub VCF file used when exporting separate files.");
  c.Button3 = button(group, "Button3", "VCF for LR or OU output", {});
  c.Edit_vcf_LR = lineEdit(group, "Edit_vcf_LR", {},
                           "Choose VirtualDub VCF file used when exporting side-by-side and "
                           "over-under files.");
  c.Button4 = button(group, "Button4", "VirtualDub #2", {});
  c.Edit_VD2 = lineEdit(group, "Edit_VD2", {},
                        "Select VirtualDub.exe file in another (not original) directory. Use it "
                        "if wanting to speed up the encoding process, especially during "
                        "deinterlacing when using MSU deinterlacer. Don't forget to choose \"Use "
                        "2 VirtualDubs\" option below.");
  c.CheckBox_Output_DI = checkBox(
      group, "CheckBox_Output_DI", "Deinterlace",
      "Deinterlace the footage. Don't forget to choose VirtualDub VCF file for deinterlacing "
      "above. If output format = \"separate files\" and there is no repeat/skipped frames or "
      "change of output frame-rates, only intermediate deinterlaced files will be created with "
      "avs files.");
  c.CheckBox_Output_DI_Phase =
      checkBox(group, "CheckBox_Output_DI_Phase", "Do only deinterlace phase",
               "If checked, deinterlace will be executed, but the final "
               "file will be only in Avisynth form (*.avs)",
               kStatusOnly);

  layout->addWidget(c.Button1, 0, 0);
  layout->addWidget(c.Edit_vcf_deint, 0, 1);
  layout->addWidget(c.Button2, 1, 0);
  layout->addWidget(c.Edit_vcf_separate, 1, 1);
  layout->addWidget(c.Button3, 2, 0);
  layout->addWidget(c.Edit_vcf_LR, 2, 1);
  layout->addWidget(c.Button4, 3, 0);
  layout->addWidget(c.Edit_VD2, 3, 1);
  layout->addWidget(c.CheckBox_Output_DI, 4, 0, 1, 2);
  layout->addWidget(c.CheckBox_Output_DI_Phase, 5, 0, 1, 2);
  layout->setColumnStretch(1, 1);
}

void buildBelow(QWidget* below, Controls& c) {
  auto* layout = new QGridLayout(below);
  c.CheckBox_ffmpeg_make = checkBox(below, "CheckBox_ffmpeg_make", "Make ffmpeg *.bat file",
                                    "Make ffmpeg encoding file in the form of *.bat file with the "
                                    "same name as created Avisynth file");
  c.CheckBox_Execute_ffmpeg =
      checkBox(below, "CheckBox_Execute_ffmpeg", "Execute ffmpeg",
               "The ffmpeg bat file will be run after selection of input files", kStatusOnly);
  c.CheckBox_VD_MakeJobs = checkBox(below, "CheckBox_VD_MakeJobs", "Make VirtualDub Job file(s)",
                                    "Make VirtualDub job file and run VirtualDub(s) if desired");
  c.CheckBox_Execute_VD = checkBox(below, "CheckBox_Execute_VD", "Execute VirtualDub",
                                   "After selection of files, VirtualDub will be started");
  c.CheckBox_2VD = checkBox(
      below, "CheckBox_2VD", "Use 2 VirtualDubs (faster)",
      "Use two VirtualDubs working in parallel to increase deinterlacing/coding speed. Don't "
      "forget to select VirtualDub #2 exe file location above (you can copy entire original "
      "VirtualDub directory with sub-directories to some other location, first!).");
  c.CheckBox_Encode_Queue =
      checkBox(below, "CheckBox_Encode_Queue", "Encode with the queue",
               "Instead of starting the batch file and VirtualDub, run the encodes of the files "
               "written here, several at once, in the order they need, with progress, a log "
               "per encode and cancel");
  c.Edit_Queue_Jobs = narrow(lineEdit(below, "Edit_Queue_Jobs", "0",
                                      "How many encodes of the queue run at once; 0: as many as "
                                      "the computer has cores"));
  // The box takes what the settings file and --jobs take; nothing else can be typed.
  c.Edit_Queue_Jobs->setValidator(new QIntValidator(0, qm::kMaxQueueJobs, c.Edit_Queue_Jobs));
  layout->addWidget(c.CheckBox_ffmpeg_make, 0, 0);
  layout->addWidget(c.CheckBox_Execute_ffmpeg, 0, 1);
  layout->addWidget(c.CheckBox_VD_MakeJobs, 1, 0);
  layout->addWidget(c.CheckBox_Execute_VD, 1, 1);
  layout->addWidget(c.CheckBox_2VD, 1, 2);
  layout->addWidget(c.CheckBox_Encode_Queue, 0, 2);
  auto* jobsRow = new QHBoxLayout;
  jobsRow->addWidget(label(below, "Encodes at once:", c.Edit_Queue_Jobs));
  jobsRow->addWidget(c.Edit_Queue_Jobs);
  layout->addLayout(jobsRow, 0, 3);
  layout->setColumnStretch(4, 1);
}

} // namespace

QColor panelColour(const QPalette& palette, const QColor& hue) {
  // A fifth of the hue over the window colour: a light tint on a light theme, a dark one on a
  // dark theme, either way far from the text colour.
  const QColor window = palette.color(QPalette::Window);
  const auto mix = [](int base, int over) { return (base * 4 + over) / 5; };
  return QColor(mix(window.red(), hue.red()), mix(window.green(), hue.green()),
                mix(window.blue(), hue.blue()));
}

Controls buildPages(QTabWidget* pages, QWidget* below) {
  Controls c;
  buildInputPage(addPage(pages, "Input settings"), c);
  buildOutputPage(addPage(pages, "Output settings"), c);
  buildFrameRatesPage(addPage(pages, "Frame rates"), c);
  buildAdvancedPage(addPage(pages, "Advanced"), c);
  buildFfmpegPage(addPage(pages, "FFmpeg"), c);
  buildVirtualDubPage(addPage(pages, "VirtualDub"), c);
  buildBelow(below, c);
  pages->setCurrentIndex(0);
  return c;
}
