// The window's controls as a user meets them at a fresh start: names, kinds, pages, captions,
// items, initial states and hints; the tab order of each page; the menus; the About box.
#include "app/about.h"
#include "app/controls.h"
#include "app/radiogroup.h"
#include "apptests.h"
#include "settings/optiontable.h"
#include "windowfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <algorithm>
#include <span>
#include <variant>
#include <vector>

// A Qt Test class: each private slot is a test, and a slot named X_data fills the rows that QTest
// runs X once with. Every test builds and starts its own WindowFixture, so no test sees the state
// another left behind.
class CatalogueTest : public QObject {
  Q_OBJECT

private slots:
  // One data row per catalogue entry. The row is tagged with the control's name, so a failure
  // names the control.
  void controls_data();
  // Checks one control against its Row: kind, page, caption, items, radio-group columns, state,
  // status tip and tooltip.
  void controls();
  // Checks that the table's named rows line up, index for index, with the widgets the window built
  // for them.
  void tableRowsNameTheirControls();
  // Checks the two-way match between controls that carry an option field and the option table.
  void optionsAndControlsMatch();
  // Checks that every name the control table gives has a Row in catalogue().
  void everyControlIsCatalogued();
  // Only rows with a non-empty hint are used, since an empty hint would show nothing.
  void hintInStatusBar_data();
  // Hovers one control and compares the hint line of the status bar with the control's hint.
  void hintInStatusBar();
  // One row per page, holding the object names in the order Tab must visit them.
  void pagesAndTabOrder_data();
  // Checks the six tab titles and their order, then walks the focus chain of one page.
  void pagesAndTabOrder();
  // Checks the window title and where the check boxes below the tab widget sit.
  void belowThePages();
  // One row per menu, with its entries flattened four strings at a time.
  void menus_data();
  // Checks the menu bar's top entries, then one menu's caption, hint and entries.
  void menus();
  // Checks the About box's texts and properties, how the Help command opens it, its size and
  // position, and how it closes.
  void aboutBox();
};

namespace {

// The expected look of one named control, in the form kindOf, pageOf, captionOf, itemsOf and
// stateOf read it back. controls() turns each char field into a QString before comparing.
struct Row {
  // The object name passed to f.find. It also tags the data rows of controls_data and
  // hintInStatusBar_data.
  const char* name;
  // Compared with the class name taken from the meta-object. A subclass that declares Q_OBJECT
  // therefore needs its own name here, such as "RadioGroup", not a base class's.
  const char* kind;
  // The tab text of the page that contains the control, or kBelow for a control outside the tab
  // widget.
  const char* page;
  // What captionOf reads: a group's title, a button's text, the text of a buddy label, or a
  // label's own text. It is empty where nothing names the control, as for the VirtualDub edit
  // boxes.
  const char* caption;
  // The items of a radio group or combo box in index order, and empty for any other control. A
  // combo box with no items still has a state: the FFmpeg preset row expects index -1 with the
  // text "utvideo".
  QStringList items;
  int columns;       // of a radio group; 0 for other controls
  const char* state; // "1"/"0" for a check box; index, and for a combo box ":" and its text;
                     // the text of an edit box or label
  const char* hint;
  // When true, the tooltip must equal the hint. When false, it must be empty even though the
  // status tip holds the hint, as for Edit_final_H and Edit_Blur.
  bool tooltip;
};

// Serves both as the page value in rows for controls outside PageControl1 and as the string pageOf
// returns for them, so the two compare equal.
const char* const kBelow = "below the pages";

// Every named control at a fresh start without settings or preset file.
const std::vector<Row>& catalogue() {
  // Built once, on the first call, as a function-local static. Every later call, including each
  // loop step in the _data slots, returns the same vector, so indices stay stable between
  // controls_data and controls. Rows are grouped page by page in the tab order, and the controls
  // below the pages come last.
  static const std::vector<Row> rows{
      {"RadioGroup_Input_Format",
       "RadioGroup",
       "Input settings",
       "Input Format",
       {"Separate L and R files", "Side-by-side (LR)", "Over-under (OU)", "Mono"},
       1,
       "0",
       "",
       true},
      {"RadioGroup_Import_Options",
       "RadioGroup",
       "Input settings",
       "Import Options",
       {"AVISource (AVI files)", "DirectShowSource", "Pictures"},
       1,
       "0",
       "AviSynth option when importing original input files. For most AVI files, use AVISource. "
       "If it does not work, try DirectShowSource.",
       true},
      {"Edit_import_picture_FR",
       "QLineEdit",
       "Input settings",
       "Import Picture FR",
       {},
       0,
       "25",
       "Frame-rate of imported pictures",
       true},
      {"Label_picture_FR",
       "QLabel",
       "Input settings",
       "Import Picture FR",
       {},
       0,
       "Import Picture FR",
       "",
       true},
      {"CheckBox_MVC_Ref",
       "QCheckBox",
       "Input settings",
       "Separate files MVC reference",
       {},
       0,
       "0",
       "You can choose left and right input files by choosing original mp4 (mvc) files instead of "
       "separate left and right files to make faster selection. The programme will automatically "
       "search for its -l.avi and -r.avi files, or else _l.avi and _r.avi. Note that separate "
       "files should EXIST before importing such files. Separated files should be in the "
       "same directory as original mvc files.",
       true},
      {"CheckBox_Input_HW",
       "QCheckBox",
       "Input settings",
       "Half width",
       {},
       0,
       "0",
       "Denoting that input files are squeezed horizontally.",
       true},
      {"CheckBox_Input_HH",
       "QCheckBox",
       "Input settings",
       "Half height",
       {},
       0,
       "0",
       "Denoting that input files are squeezed vertically.",
       true},
      {"CheckBox_Input_SF",
       "QCheckBox",
       "Input settings",
       "Separate fields",
       {},
       0,
       "0",
       "Letting know that input video has separate fields (usually for interlaced video "
       "separated into fields). The video should be squeezed vertically.",
       true},
      {"Edit_Offset",
       "QLineEdit",
       "Input settings",
       "Offset frames",
       {},
       0,
       "0",
       "Positive number means that right clip should be advanced by denoted number of frames",
       true},
      {"Button_Find_Offset",
       "QPushButton",
       "Input settings",
       "Find",
       {},
       0,
       "",
       "Finds the offset of a pair of clips from their sound, or else their pictures, and puts it "
       "in the box",
       true},
      {"CheckBox_Offset_Per_Pair",
       "QCheckBox",
       "Input settings",
       "Each pair its own",
       {},
       0,
       "0",
       "Each pair of a conversion gets the offset found for it, instead of the box's",
       true},
      {"Label_Offset_Found", "QLabel", "Input settings", "", {}, 0, "", "", true},
      {"Button_Preview",
       "QPushButton",
       "Input settings",
       "Preview",
       {},
       0,
       "",
       "Shows one frame of a pair as the output will look",
       true},
      {"Edit_Audio_Frames_Cut",
       "QLineEdit",
       "Input settings",
       "Audio frames cut:",
       {},
       0,
       "0",
       "",
       true},
      {"Label_Audio_Frames_Cut",
       "QLabel",
       "Input settings",
       "Audio frames cut:",
       {},
       0,
       "Audio frames cut:",
       "Number of audio frames cut at the end of video. Useful when importing from DebugMode "
       "frame server.",
       true},

      {"RadioGroup_Output_Format",
       "RadioGroup",
       "Output settings",
       "Output Format",
       {"Separate L and R files", "Side-by-side (LR)", "Over-under (OU)", "Mono"},
       1,
       "0",
       "Choose output format (separate files, L-R or O-U).",
       true},
      {"Edit_Prefix",
       "QLineEdit",
       "Output settings",
       "File prefix:",
       {},
       0,
       "",
       "Prefix for output filename(s). Note that intermediate deinterlaced separate files will "
       "have fixed DI_ prefix and not File prefix.",
       true},
      {"ComboBox_Colour",
       "QComboBox",
       "Output settings",
       "Colo(u)r space",
       {"Don't change", "YV12", "YUY2", "RGB24", "RGB32"},
       0,
       "0:Don't change",
       "Force output colour space (YV12=4:2:0, YUY2=4:2:2, RGB=4:4:4)",
       true},
      {"Edit_final_H",
       "QLineEdit",
       "Output settings",
       "H",
       {},
       0,
       "1920",
       "Final size per left or right picture. E.g. LR will have double horizontal size",
       false},
      {"Edit_final_V",
       "QLineEdit",
       "Output settings",
       "V",
       {},
       0,
       "1080",
       "Final size per left or right picture. E.g. LR will have double horizontal size",
       false},
      {"CheckBox_change_final_HV",
       "QCheckBox",
       "Output settings",
       "Change final size",
       {},
       0,
       "0",
       "To modify the final size of Avisynth clips",
       true},
      {"Edit_Blur",
       "QLineEdit",
       "Output settings",
       "Blur ",
       {},
       0,
       "0",
       "Amount of blur, use it when downsizing the video. Try with value around 1.",
       false},
      {"CheckBox_Output_SF",
       "QCheckBox",
       "Output settings",
       "Separate fields",
       {},
       0,
       "0",
       "Separate video fields. E.g. from interlaced frames we get separate fields with squeezed "
       "height and with 2-times higher frame-rate.",
       true},
      {"CheckBox_Output_HW",
       "QCheckBox",
       "Output settings",
       "Half width",
       {},
       0,
       "0",
       "Output format will have squeezed width by half",
       true},
      {"CheckBox_Output_HH",
       "QCheckBox",
       "Output settings",
       "Half height",
       {},
       0,
       "0",
       "Output format will have squeezed height by half",
       true},
      {"CheckBox_HML",
       "QCheckBox",
       "Output settings",
       "H Mirror L",
       {},
       0,
       "0",
       "Horizontal mirror of the left picture",
       true},
      {"CheckBox_VML",
       "QCheckBox",
       "Output settings",
       "V Mirror L",
       {},
       0,
       "0",
       "Vertical mirror of the left picture",
       true},
      {"CheckBox_HMR",
       "QCheckBox",
       "Output settings",
       "H Mirror R",
       {},
       0,
       "0",
       "Horizontal mirror of the right picture",
       true},
      {"CheckBox_VMR",
       "QCheckBox",
       "Output settings",
       "V Mirror R",
       {},
       0,
       "0",
       "Vertical mirror of the right picture",
       true},
      {"CheckBox_Reverse_LR",
       "QCheckBox",
       "Output settings",
       "Reverse L-R",
       {},
       0,
       "0",
       "Reverse left and right view in the output files. If mono output is chosen, then right "
       "file will be exported.",
       true},

      {"RadioGroup_Repeat",
       "RadioGroup",
       "Frame rates",
       "Repeat or skip frames",
       {"No change", "2 frames", "2.5 frames", "3 frames", "4 frames", "1/2 frames", "1/2.5 frames",
        "1/3 frames", "1/4 frames"},
       3,
       "0",
       "Use if you want to repeat frames or skip frames (i.e. for 60p to 24p conversion, use "
       "1/2.5 frames option)",
       true},
      {"RadioGroup_FrameRates",
       "RadioGroup",
       "Frame rates",
       "Output frame rates",
       {"No change", "11.988p (HALF FILM)", "12.5p (HALF PAL)", "14.985p (HALF NTSC)",
        "23.976p (FILM)", "25p (PAL)", "29.97p (NTSC)", "50p (DOUBLE PAL)", "59.94p (DOUBLE NTSC)",
        "User defined"},
       2,
       "0",
       "Define output frame rate. It won't repeat or skip frames by default. Sound pitch might "
       "change.",
       true},
      {"Edit_FR_Num",
       "QLineEdit",
       "Frame rates",
       "User frame rate Numer:",
       {},
       0,
       "30000",
       "Numerator of the user-defined frame-rate. Usually 1000-times higher than desired.",
       true},
      {"Edit_FR_Den",
       "QLineEdit",
       "Frame rates",
       "Denom:",
       {},
       0,
       "1001",
       "Denominator of the user-defined output frame-rate. For NTSC frame-rates, choose 1001, "
       "otherwise 1000.",
       true},
      {"RadioGroup_Pitch",
       "RadioGroup",
       "Frame rates",
       "Frame rate sound options",
       {"No change", "Change pitch"},
       2,
       "0",
       "What happens with the sound when changing frame rates or repeating/skipping frames. The "
       "default is \"No change\": the sound is left as it is, and sound and video might not be "
       "synchronised (of the same length). \"Change pitch\" lets the sound follow the new speed, "
       "which changes its pitch, and resamples it to its original rate.",
       true},

      {"RadioGroup_Colour_Match",
       "RadioGroup",
       "Advanced",
       "Colo(u)r match reference",
       {"No change", "Left", "Right"},
       1,
       "0",
       "Match colours of left and right clip",
       true},
      {"RadioGroup_Blend_TL",
       "RadioGroup",
       "Advanced",
       "Blend frames or make time-lapse",
       {"No change", "Blend frames from video", "Time-lapse from video"},
       1,
       "0",
       "Blending several frames to get temporal blur or to increase video speed",
       true},
      {"ComboBox_Blend",
       "QComboBox",
       "Advanced",
       "Blended frames:",
       {"2 frames", "4 frames", "8 frames", "16 frames", "32 frames", "64 frames", "128 frames"},
       0,
       "0:2 frames",
       "How many frames to blend or increase speed",
       true},
      {"CheckBox_180",
       "QCheckBox",
       "Advanced",
       "180\u00B0 Shutter",
       {},
       0,
       "0",
       "The resultant video will have 180 degrees shutter angle",
       true},
      {"CheckBox_Blend_RightSound",
       "QCheckBox",
       "Advanced",
       "Use R audio",
       {},
       0,
       "0",
       "Use right audio instead of left",
       true},
      {"CheckBox_Deshake",
       "QCheckBox",
       "Advanced",
       "Deshaker",
       {},
       0,
       "0",
       "The video will be deshaken by a 2-stage procedure",
       true},
      {"CheckBox_Deshake_Alike",
       "QCheckBox",
       "Advanced",
       "Stabilise both eyes alike",
       {},
       0,
       "0",
       "Stabilise both views with the left view's motion (separate output): stabilised apart, the "
       "eyes drift apart vertically and in rotation",
       true},
      {"Button_VDub_Plugin",
       "QPushButton",
       "Advanced",
       "Deshaker vdf plugin",
       {},
       0,
       "",
       "Select the Deshaker *.vdf file in VirtualDub Plugins directory",
       true},
      {"Label_VDub_Plugin", "QLabel", "Advanced", " ", {}, 0, " ", "", true},
      {"Button_Deshaker_Settings",
       "QPushButton",
       "Advanced",
       "Deshaker vcf settings",
       {},
       0,
       "",
       "Load VirtualDub vcf file containing deshaker settings",
       true},

      {"Button5",
       "QPushButton",
       "FFmpeg",
       "Select ffmpeg.exe",
       {},
       0,
       "",
       "Select the location of the ffmpeg.exe file",
       true},
      {"Label_ffmpeg", "QLabel", "FFmpeg", "", {}, 0, "", "", true},
      {"ComboBox_FF_codec",
       "QComboBox",
       "FFmpeg",
       "Preset",
       {},
       0,
       "-1:utvideo",
       "Select encoder preset",
       true},
      {"Button_Delete_Preset",
       "QPushButton",
       "FFmpeg",
       "Delete preset",
       {},
       0,
       "",
       "Delete the chosen preset above",
       true},
      {"Edit_coding_presets",
       "QLineEdit",
       "FFmpeg",
       "Parameters",
       {},
       0,
       "",
       "Parameters of the chosen preset",
       true},
      {"Edit_preset_name",
       "QLineEdit",
       "FFmpeg",
       "New preset name",
       {},
       0,
       "",
       "The new preset name. Don't forget to click button \"Save new preset\" for saving",
       true},
      {"Edit_Video_Extension",
       "QLineEdit",
       "FFmpeg",
       "Video extension",
       {},
       0,
       "",
       "The resultant video extension for the chosen preset",
       true},
      {"Button_new_preset",
       "QPushButton",
       "FFmpeg",
       "Save New Preset",
       {},
       0,
       "",
       "Save the Preset with shown parameters, name and extension",
       true},

      {"Button1", "QPushButton", "VirtualDub", "VCF for deinterlacing", {}, 0, "", "", true},
      {"Edit_vcf_deint",
       "QLineEdit",
       "VirtualDub",
       "",
       {},
       0,
       "",
       "Choose VCF VirtualDub file used for deinterlacing video clips (including encoder "
       "selection).",
       true},
      {"Button2", "QPushButton", "VirtualDub", "VCF for separate output", {}, 0, "", "", true},
      {"Edit_vcf_separate",
       "QLineEdit",
       "VirtualDub",
       "",
       {},
       0,
       "",
       "Choose VirtualDub VCF file used when exporting separate files.",
       true},
      {"Button3", "QPushButton", "VirtualDub", "VCF for LR or OU output", {}, 0, "", "", true},
      {"Edit_vcf_LR",
       "QLineEdit",
       "VirtualDub",
       "",
       {},
       0,
       "",
       "Choose VirtualDub VCF file used when exporting side-by-side and over-under files.",
       true},
      {"Button4", "QPushButton", "VirtualDub", "VirtualDub #2", {}, 0, "", "", true},
      {"Edit_VD2",
       "QLineEdit",
       "VirtualDub",
       "",
       {},
       0,
       "",
       "Select VirtualDub.exe file in another (not original) directory. Use it if wanting to "
       "speed up the encoding process, especially during deinterlacing when using MSU "
       "deinterlacer. Don't forget to choose \"Use 2 VirtualDubs\" option below.",
       true},
      {"CheckBox_Output_DI",
       "QCheckBox",
       "VirtualDub",
       "Deinterlace",
       {},
       0,
       "0",
       "Deinterlace the footage. Don't forget to choose VirtualDub VCF file for deinterlacing "
       "above. If output format = \"separate files\" and there is no repeat/skipped frames or "
       "change of output frame-rates, only intermediate deinterlaced files will be created with "
       "avs files.",
       true},
      {"CheckBox_Output_DI_Phase",
       "QCheckBox",
       "VirtualDub",
       "Do only deinterlace phase",
       {},
       0,
       "0",
       "If checked, deinterlace will be executed, but the final file will be only in Avisynth "
       "form (*.avs)",
       false},

      {"CheckBox_ffmpeg_make",
       "QCheckBox",
       kBelow,
       "Make ffmpeg *.bat file",
       {},
       0,
       "0",
       "Make ffmpeg encoding file in the form of *.bat file with the same name as created "
       "Avisynth file",
       true},
      {"CheckBox_Execute_ffmpeg",
       "QCheckBox",
       kBelow,
       "Execute ffmpeg",
       {},
       0,
       "0",
       "The ffmpeg bat file will be run after selection of input files",
       false},
      {"CheckBox_VD_MakeJobs",
       "QCheckBox",
       kBelow,
       "Make VirtualDub Job file(s)",
       {},
       0,
       "0",
       "Make VirtualDub job file and run VirtualDub(s) if desired",
       true},
      {"CheckBox_Execute_VD",
       "QCheckBox",
       kBelow,
       "Execute VirtualDub",
       {},
       0,
       "0",
       "After selection of files, VirtualDub will be started",
       true},
      {"CheckBox_2VD",
       "QCheckBox",
       kBelow,
       "Use 2 VirtualDubs (faster)",
       {},
       0,
       "0",
       "Use two VirtualDubs working in parallel to increase deinterlacing/coding speed. Don't "
       "forget to select VirtualDub #2 exe file location above (you can copy entire original "
       "VirtualDub directory with sub-directories to some other location, first!).",
       true},
      {"CheckBox_Encode_Queue",
       "QCheckBox",
       kBelow,
       "Encode with the queue",
       {},
       0,
       "0",
       "Instead of starting the batch file and VirtualDub, run the encodes of the files written "
       "here, several at once, in the order they need, with progress, a log per encode and "
       "cancel",
       true},
      {"Edit_Queue_Jobs",
       "QLineEdit",
       kBelow,
       "Encodes at once:",
       {},
       0,
       "0",
       "How many encodes of the queue run at once; 0: as many as the computer has cores",
       true},
  };
  // Returns a reference to the static, which lives until the program ends. References to its Rows
  // held by a test therefore never dangle.
  return rows;
}

// Takes the most-derived class name the meta-object reports, so a QCheckBox compares as
// "QCheckBox" and not as a base such as QAbstractButton.
QString kindOf(const QWidget* w) {
  return QString::fromLatin1(w->metaObject()->className());
}

// The caption a user reads for `w`: its own text, or the text of the label naming it.
QString captionOf(const QWidget* w) {
  // The radio group is tested first, so its title wins over any buddy label that might also point
  // at it.
  if (const auto* group = qobject_cast<const RadioGroup*>(w)) {
    return group->title();
  }
  // Check boxes and push buttons name themselves by their text, so no label is searched for them.
  if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
    return button->text();
  }
  // Otherwise the whole top-level window is searched for a label whose buddy is `w`, and the first
  // one found wins. This is how Edit_import_picture_FR gets "Import Picture FR", the same text
  // Label_picture_FR shows.
  for (const QLabel* label : w->window()->findChildren<QLabel*>()) {
    if (label->buddy() == w) {
      return label->text();
    }
  }
  // A label that is no other label's buddy names itself, which is why Label_picture_FR's caption
  // equals its own text.
  if (const auto* label = qobject_cast<const QLabel*>(w)) {
    return label->text();
  }
  // Nothing names the widget: an empty caption, which matches rows with "".
  return {};
}

// Only radio groups and combo boxes have items; every other widget gives the empty list that
// matches `{}` rows.
QStringList itemsOf(const QWidget* w) {
  if (const auto* group = qobject_cast<const RadioGroup*>(w)) {
    return group->items();
  }
  QStringList items;
  if (const auto* box = qobject_cast<const QComboBox*>(w)) {
    // Reads every item by index, so the list keeps the box's order. For example, "Don't change"
    // comes first for ComboBox_Colour.
    for (int i = 0; i < box->count(); ++i) {
      items << box->itemText(i);
    }
  }
  return items;
}

// Produces the string that Row::state is compared with. The branches are tried in order, and the
// first match decides.
QString stateOf(const QWidget* w) {
  if (const auto* group = qobject_cast<const RadioGroup*>(w)) {
    // The number itemIndex() returns, in decimal. For example, a group that starts on its first
    // item gives "0".
    return QString::number(group->itemIndex());
  }
  if (const auto* box = qobject_cast<const QCheckBox*>(w)) {
    // Only a fully checked box gives "1". An unchecked box, or a partly checked tristate box,
    // gives "0".
    return box->isChecked() ? "1" : "0";
  }
  if (const auto* box = qobject_cast<const QComboBox*>(w)) {
    // The index and the text joined by a colon. For example, index 0 with text "2 frames" gives
    // "0:2 frames", and an empty box whose edit text is "utvideo" gives "-1:utvideo".
    return QString::number(box->currentIndex()) + ":" + box->currentText();
  }
  if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
    return edit->text();
  }
  if (const auto* label = qobject_cast<const QLabel*>(w)) {
    return label->text();
  }
  // Push buttons and any other widget give an empty state, matching the "" in button rows.
  return {};
}

// Looks for the tab page that contains `w` by asking each page widget whether it is an ancestor.
// The first page that holds it gives its tab text.
QString pageOf(WindowFixture& f, const QWidget* w) {
  auto* pages = f.find<QTabWidget>("PageControl1");
  for (int i = 0; i < pages->count(); ++i) {
    if (pages->widget(i)->isAncestorOf(w)) {
      return pages->tabText(i);
    }
  }
  // A widget inside the tab widget but on no page, such as part of the tab bar, gives an empty
  // string. Only widgets wholly outside the tab widget get kBelow.
  return pages->isAncestorOf(w) ? QString() : QString(kBelow);
}

} // namespace

// Only the index goes into the data, and controls() reads the full Row from catalogue() with it.
void CatalogueTest::controls_data() {
  QTest::addColumn<int>("row");
  for (std::size_t i = 0; i < catalogue().size(); ++i) {
    QTest::newRow(catalogue()[i].name) << static_cast<int>(i);
  }
}

void CatalogueTest::controls() {
  QFETCH(int, row);
  const Row& expected = catalogue()[static_cast<std::size_t>(row)];
  // A fresh fixture for each row, so every state compared is the one at a fresh start without
  // settings.
  WindowFixture f;
  f.start();
  const QWidget* w = f.find(expected.name);

  QCOMPARE(kindOf(w), QString(expected.kind));
  QCOMPARE(pageOf(f, w), QString(expected.page));
  QCOMPARE(captionOf(w), QString(expected.caption));
  QCOMPARE(itemsOf(w), expected.items);
  const auto* group = qobject_cast<const RadioGroup*>(w);
  // Controls other than radio groups count as 0 columns, so their rows must say 0.
  QCOMPARE(group != nullptr ? group->columns() : 0, expected.columns);
  QCOMPARE(stateOf(w), QString(expected.state));
  // The status tip must always equal the hint, empty included. The tooltip follows the hint only
  // where Row::tooltip is true, and is empty otherwise.
  QCOMPARE(w->statusTip(), QString(expected.hint));
  QCOMPARE(w->toolTip(), expected.tooltip ? QString(expected.hint) : QString());
}

// Each named row of the table the pages are built from names one control of the whole window:
// the one built for it, not another the window makes by hand.
void CatalogueTest::tableRowsNameTheirControls() {
  WindowFixture f;
  f.start();
  // The table and the window's built widgets are parallel: entry i of `built` is the widget made
  // for table row i. The size check below proves they pair up before any index is used.
  const std::span<const ControlRow> table = controlTable();
  const std::vector<QWidget*>& built = f.window().controls().rows;
  QCOMPARE(built.size(), table.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    // Rows with an empty name are skipped, since no object name could find their widget.
    if (*table[i].name == '\0') {
      continue;
    }
    // findChildren searches every descendant of the window. Exactly one hit means no other widget,
    // such as one the window makes outside the table, shares the name. The identity check then
    // ties that one widget to the widget built for this row.
    const QList<QWidget*> named = f.window().findChildren<QWidget*>(table[i].name);
    QCOMPARE(named.size(), 1);
    QCOMPARE(named.front(), built[i]);
  }
}

// Each control that shows an option shows one of the option table, and each option with a
// control of its own has exactly one; a unit-level setting has none.
void CatalogueTest::optionsAndControlsMatch() {
  const std::span<const ControlRow> table = controlTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    // A control whose field holds std::monostate shows no option, so it is skipped. Push buttons,
    // for example, fall here.
    if (std::holds_alternative<std::monostate>(table[i].field)) {
      continue;
    }
    // Each control that does show a field must map through optionOf to an option row, and that row
    // must be marked as having a control. A field belonging to a unit-level setting fails the
    // second check.
    const qm::OptionRow* option = optionOf(table[i]);
    const QString what = QString("control %1 (\"%2\")").arg(i).arg(table[i].caption);
    QVERIFY2(option != nullptr, qPrintable(what + " shows a field of no option"));
    QVERIFY2(option->hasControl, qPrintable(what + " shows a unit-level setting"));
  }
  // The reverse direction: each option is counted by comparing its field with every control's
  // field. An option marked hasControl needs exactly one control, and any other option needs none.
  // This catches an option shown twice or not at all.
  for (const qm::OptionRow& option : qm::optionTable()) {
    const auto shown = std::ranges::count_if(
        table, [&](const ControlRow& control) { return control.field == option.field; });
    QVERIFY2(shown == (option.hasControl ? 1 : 0),
             qPrintable(QString("%1 is shown by %2 controls").arg(option.name).arg(shown)));
  }
}

// The catalogue above describes every control the table of controls names.
void CatalogueTest::everyControlIsCatalogued() {
  // Only names are collected, so the check is one of membership: catalogue rows that the table
  // does not name are allowed.
  QStringList catalogued;
  for (const Row& row : catalogue()) {
    catalogued << row.name;
  }
  for (const ControlRow& control : controlTable()) {
    const QString name = QString::fromLatin1(controlName(control));
    // An empty control name passes, matching the rows that tableRowsNameTheirControls skips.
    QVERIFY2(name.isEmpty() || catalogued.contains(name),
             qPrintable(name + " is missing from the catalogue"));
  }
}

void CatalogueTest::hintInStatusBar_data() {
  QTest::addColumn<int>("row");
  for (std::size_t i = 0; i < catalogue().size(); ++i) {
    // Hints are C strings, so an empty one is spotted by its first character being the terminator.
    if (*catalogue()[i].hint != '\0') {
      QTest::newRow(catalogue()[i].name) << static_cast<int>(i);
    }
  }
}

// Resting the mouse on a control shows its hint in the status bar.
void CatalogueTest::hintInStatusBar() {
  QFETCH(int, row);
  const Row& expected = catalogue()[static_cast<std::size_t>(row)];
  WindowFixture f;
  f.start();
  // Every control visible and enabled, so the mouse can reach it.
  f.clickItem("RadioGroup_Import_Options", 2);
  // Each check box starts at "0", so one click turns it on.
  f.click("CheckBox_change_final_HV");
  f.click("CheckBox_ffmpeg_make");
  f.click("CheckBox_VD_MakeJobs");
  f.clickItem("RadioGroup_FrameRates", 9);
  QWidget* w = f.find(expected.name);
  // Brings the control's page to the front, so the mouse move below lands on a shown widget.
  f.showPageOf(w);
  // Moving to the status bar first makes the next move an entry into `w`, and clearing the hint
  // afterwards means the text compared below can only come from hovering `w`.
  QTest::mouseMove(f.find("StatusBar"), QPoint(2, 2));
  auto* hint = f.window().findChild<QLabel*>("Label_Hint");
  QVERIFY(hint != nullptr);
  hint->clear();
  // The point is the horizontal middle, 2 pixels down, so it stays inside even a control one text
  // line high.
  QTest::mouseMove(w, QPoint(w->width() / 2, 2));
  // One line high whatever the hint (a long one is cut where it is drawn), and whole in the
  // line's tooltip.
  QCOMPARE(hint->text(), QString(expected.hint));
  QCOMPARE(hint->toolTip(), QString(expected.hint));
  QVERIFY(!hint->wordWrap());
}

// The lists set the expected order, and they may leave out focusable controls: the walk only
// records names that are on the list. For example, Button_Find_Offset and Button_Preview are
// absent from the input page. The FFmpeg list runs in a different order from its catalogue rows.
void CatalogueTest::pagesAndTabOrder_data() {
  QTest::addColumn<QString>("page");
  QTest::addColumn<QStringList>("order");
  QTest::newRow("Input settings") << "Input settings"
                                  << QStringList{
                                         "RadioGroup_Input_Format", "RadioGroup_Import_Options",
                                         "Edit_import_picture_FR",  "CheckBox_MVC_Ref",
                                         "CheckBox_Input_HW",       "CheckBox_Input_HH",
                                         "CheckBox_Input_SF",       "Edit_Offset",
                                         "Edit_Audio_Frames_Cut"};
  QTest::newRow("Output settings") << "Output settings"
                                   << QStringList{"RadioGroup_Output_Format",
                                                  "Edit_Prefix",
                                                  "ComboBox_Colour",
                                                  "Edit_final_H",
                                                  "Edit_final_V",
                                                  "CheckBox_change_final_HV",
                                                  "Edit_Blur",
                                                  "CheckBox_Output_SF",
                                                  "CheckBox_Output_HW",
                                                  "CheckBox_Output_HH",
                                                  "CheckBox_HML",
                                                  "CheckBox_VML",
                                                  "CheckBox_HMR",
                                                  "CheckBox_VMR",
                                                  "CheckBox_Reverse_LR"};
  QTest::newRow("Frame rates") << "Frame rates"
                               << QStringList{"RadioGroup_Repeat", "RadioGroup_FrameRates",
                                              "Edit_FR_Num", "Edit_FR_Den", "RadioGroup_Pitch"};
  QTest::newRow("Advanced") << "Advanced" << QStringList{"RadioGroup_Colour_Match",
                                                         "RadioGroup_Blend_TL",
                                                         "ComboBox_Blend",
                                                         "CheckBox_180",
                                                         "CheckBox_Blend_RightSound",
                                                         "CheckBox_Deshake",
                                                         "CheckBox_Deshake_Alike",
                                                         "Button_VDub_Plugin",
                                                         "Button_Deshaker_Settings"};
  QTest::newRow("FFmpeg") << "FFmpeg" << QStringList{"ComboBox_FF_codec",    "Button_new_preset",
                                                     "Edit_coding_presets",  "Edit_preset_name",
                                                     "Edit_Video_Extension", "Button5",
                                                     "Button_Delete_Preset"};
  QTest::newRow("VirtualDub") << "VirtualDub" << QStringList{"Button1",
                                                             "Edit_vcf_deint",
                                                             "Button2",
                                                             "Edit_vcf_separate",
                                                             "Button3",
                                                             "Edit_vcf_LR",
                                                             "Button4",
                                                             "Edit_VD2",
                                                             "CheckBox_Output_DI",
                                                             "CheckBox_Output_DI_Phase"};
}

// The pages stand in their order, and within a page the tab key visits the fields in the
// catalogue's order.
void CatalogueTest::pagesAndTabOrder() {
  QFETCH(QString, page);
  QFETCH(QStringList, order);
  WindowFixture f;
  f.start();
  auto* pages = f.find<QTabWidget>("PageControl1");
  QStringList tabs;
  // The titles are checked on every data row, not only once, so any page's row reports a wrong
  // order of pages.
  for (int i = 0; i < pages->count(); ++i) {
    tabs << pages->tabText(i);
  }
  QCOMPARE(tabs, (QStringList{"Input settings", "Output settings", "Frame rates", "Advanced",
                              "FFmpeg", "VirtualDub"}));
  // At a fresh start, the first page is the one shown.
  QCOMPARE(pages->currentIndex(), 0);

  // Every page name in the data is one of the six titles checked just above, so indexOf finds it.
  QWidget* pageWidget = pages->widget(static_cast<int>(tabs.indexOf(page)));
  QStringList visited;
  QWidget* w = pageWidget;
  // Follows the window's circular focus chain from the page widget until it comes back around to
  // it. Each focusable widget in the window is seen once on the way.
  do {
    w = w->nextInFocusChain();
    // Inside a do-while, `continue` jumps to the loop condition, so a skipped widget still ends
    // the walk if it is the page. Widgets outside the page and widgets that Tab cannot reach, such
    // as labels, are dropped.
    if (!pageWidget->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus)) {
      continue;
    }
    // A radio button or a combo box's edit stands for its named control.
    QWidget* named = w;
    // Climbs from a focusable child to the nearest ancestor named in `order`. For example, a radio
    // button inside RadioGroup_Repeat is recorded as "RadioGroup_Repeat". A widget with no such
    // ancestor climbs to the page and is ignored.
    while (named != pageWidget && !order.contains(named->objectName())) {
      named = named->parentWidget();
    }
    // Consecutive visits to the same named control collapse into one, so a group's several buttons
    // count once. A control that is reached again after another would appear twice and fail the
    // comparison.
    if (named != pageWidget && (visited.isEmpty() || visited.last() != named->objectName())) {
      visited << named->objectName();
    }
  } while (w != pageWidget);
  QCOMPARE(visited, order);
}

void CatalogueTest::belowThePages() {
  WindowFixture f;
  f.start();
  QCOMPARE(f.window().windowTitle(), QString("Quillmere V0.99b"));
  // Both helpers map a control's top-left corner into window coordinates, so controls with
  // different parents can be compared.
  const auto top = [&f](const char* name) {
    return f.find(name)->mapTo(&f.window(), QPoint(0, 0)).y();
  };
  const auto left = [&f](const char* name) {
    return f.find(name)->mapTo(&f.window(), QPoint(0, 0)).x();
  };
  const int pagesBottom = f.find("PageControl1")->geometry().bottom();
  // Two rows lie below the tab widget. The ffmpeg pair shares one top edge, and the three
  // VirtualDub boxes share a lower one. Within each row, the boxes run left to right in the listed
  // order, and the status bar lies below both rows.
  QVERIFY(top("CheckBox_ffmpeg_make") > pagesBottom);
  QCOMPARE(top("CheckBox_Execute_ffmpeg"), top("CheckBox_ffmpeg_make"));
  QVERIFY(top("CheckBox_VD_MakeJobs") > top("CheckBox_ffmpeg_make"));
  QCOMPARE(top("CheckBox_Execute_VD"), top("CheckBox_VD_MakeJobs"));
  QCOMPARE(top("CheckBox_2VD"), top("CheckBox_VD_MakeJobs"));
  QVERIFY(left("CheckBox_ffmpeg_make") < left("CheckBox_Execute_ffmpeg"));
  QVERIFY(left("CheckBox_VD_MakeJobs") < left("CheckBox_Execute_VD"));
  QVERIFY(left("CheckBox_Execute_VD") < left("CheckBox_2VD"));
  QVERIFY(top("StatusBar") > top("CheckBox_VD_MakeJobs"));
}

void CatalogueTest::menus_data() {
  QTest::addColumn<QString>("menu");
  QTest::addColumn<QString>("menuCaption");
  QTest::addColumn<QString>("menuHint");
  // name, caption, shortcut and status-bar hint of each entry; an empty name is a separator
  QTest::addColumn<QStringList>("entries");
  // The File menu has seven entries, including a separator between Save Layout and Exit, so its
  // list holds 28 strings.
  QTest::newRow("File") << "File1"
                        << "&File"
                        << "File related commands"
                        << QStringList{"M1",
                                       "Convert files",
                                       "Ctrl+S",
                                       "",
                                       "EncodeQueue1",
                                       "Encode &queue",
                                       "",
                                       "Shows the window of the encode queue",
                                       "Preview1",
                                       "&Preview",
                                       "",
                                       "Shows one frame of a pair as the output will look",
                                       "LoadLayout1",
                                       "Load Layout",
                                       "",
                                       "",
                                       "SaveLayout1",
                                       "Save Layout",
                                       "",
                                       "",
                                       "",
                                       "",
                                       "",
                                       "",
                                       "FileExit1",
                                       "E&xit",
                                       "Ctrl+Q",
                                       "Exit application"};
  // Three entries, each with a shortcut and a hint, so 12 strings.
  QTest::newRow("Edit") << "Edit1"
                        << "&Edit"
                        << "Edit commands"
                        << QStringList{
                               "EditCut1",   "Cu&t",
                               "Ctrl+X",     "Cuts the selection and puts it on the Clipboard",
                               "EditCopy1",  "&Copy",
                               "Ctrl+C",     "Copies the selection and puts it on the Clipboard",
                               "EditPaste1", "&Paste",
                               "Ctrl+V",     "Inserts Clipboard contents"};
  // A single entry with no shortcut and no hint.
  QTest::newRow("Help") << "Help1"
                        << "&Help"
                        << "Help topics" << QStringList{"HelpAbout1", "&About...", "", ""};
}

void CatalogueTest::menus() {
  QFETCH(QString, menu);
  QFETCH(QString, menuCaption);
  QFETCH(QString, menuHint);
  QFETCH(QStringList, entries);
  WindowFixture f;
  f.start();
  auto* bar = f.window().menuBar();
  QStringList menus;
  // The menu bar's own actions, in order, give the top-level captions. All three data rows check
  // the same list.
  for (const QAction* top : bar->actions()) {
    menus << top->text();
  }
  QCOMPARE(menus, (QStringList{"&File", "&Edit", "&Help"}));

  // The menu is found by its object name, while its caption is read from title().
  auto* shown = f.find<QMenu>(menu);
  QCOMPARE(shown->title(), menuCaption);
  // A menu's hint sits on its menuAction, the entry the menu bar shows, not on the QMenu.
  QCOMPARE(shown->menuAction()->statusTip(), menuHint);
  QStringList actual;
  for (const QAction* action : shown->actions()) {
    // The shortcut is turned into text by QKeySequence::toString, in its portable form, which
    // gives strings such as "Ctrl+S". A missing shortcut gives an empty string.
    actual << (action->isSeparator() ? QString() : action->objectName()) << action->text()
           << action->shortcut().toString() << action->statusTip();
  }
  QCOMPARE(actual, entries);
}

void CatalogueTest::aboutBox() {
  WindowFixture f;
  f.start();
  TAboutBox& box = f.window().aboutBox();
  // The box exists from the start, but stays hidden until asked for.
  QVERIFY(box.isHidden());
  // Pairs of a label's object name and its expected text, stepped through two at a time below.
  const QStringList texts{"ProductName",
                          "Quillmere",
                          "Version",
                          "Version 0.99b",
                          "Copyright",
                          "Quillmere developers",
                          "Comments",
                          "Stereoscopic converter for conversion between different stereoscopic "
                          "formats and codecs. It exports avs files, but can automatically batch "
                          "encode in conjunction with FFmpeg or VirtualDub. Use it at your own "
                          "risk."};
  for (qsizetype i = 0; i < texts.size(); i += 2) {
    QCOMPARE(box.findChild<QLabel*>(texts[i])->text(), texts[i + 1]);
  }
  // Only the long comments label wraps.
  QVERIFY(box.findChild<QLabel*>("Comments")->wordWrap());
  QCOMPARE(box.windowTitle(), QString("About"));
  QVERIFY(box.isModal());
  auto* ok = box.findChild<QPushButton*>("OKButton");
  QCOMPARE(ok->text(), QString("OK"));
  QVERIFY(ok->isDefault());

  // Opening the box through the Help command must leave exactly one entry, "AboutBox", in the
  // fixture's record of modal prompts.
  f.window().HelpAbout1Execute();
  QCOMPARE(f.prompts.modals, QStringList{"AboutBox"});

  // Shown without waiting: fixed in size, centred on the screen, closed by its button.
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  // Equal minimum and maximum sizes mean the user cannot resize the box.
  QCOMPARE(box.minimumSize(), box.maximumSize());
  const QRect screen = box.screen()->availableGeometry();
  // Allows a 1-pixel difference, because QRect::center rounds with integer division. For example,
  // a width of 401 and a width of 400 can put centres one pixel apart.
  QVERIFY(qAbs(box.frameGeometry().center().x() - screen.center().x()) <= 1);
  QVERIFY(qAbs(box.frameGeometry().center().y() - screen.center().y()) <= 1);
  // Clicking OK must both hide the box and leave Accepted as its result.
  QTest::mouseClick(ok, Qt::LeftButton);
  QVERIFY(box.isHidden());
  QCOMPARE(box.result(), int(QDialog::Accepted));
}

int runCatalogueTest(int argc, char** argv) {
  CatalogueTest test;
  // Runs every test slot, with its data rows, using the command-line arguments Qt Test accepts.
  // The result is 0 when all pass.
  return QTest::qExec(&test, argc, argv);
}

#include "catalogue_test.moc"
