#pragma once

#include "model/conversionoptions.h"
#include "settings/optiontable.h"

#include <QRgb>
#include <QString>

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class RadioGroup;

// The frames the window's controls sit in: the six pages, the group boxes and rows on them, and
// the strip below the pages.
enum class Frame : unsigned char {
  InputPage,
  InputAspect,
  InputPictureRow,
  InputShift,
  InputOffsetRow,
  InputAudioRow,
  OutputPage,
  OutputPrefixRow,
  OutputColourRow,
  OutputSize,
  OutputAspect,
  OutputMirroring,
  FrameRatesPage,
  FrameRatesUserRow,
  AdvancedPage,
  AdvancedBlending,
  AdvancedDeshaker,
  FfmpegPage,
  FfmpegGroup,
  VirtualDubPage,
  VirtualDubGroup,
  Below,
  BelowJobsRow,
};

// How a frame lays out what it holds: a grid of cells, or a column or row in table order.
enum class Arrangement : unsigned char { Grid, Column, Row };

// Where a control or a frame sits in the frame `frame`: a cell of a grid, aligned left or filling
// it (the cell is ignored in a column or row, which takes its members in table order).
struct Place {
  Frame frame;
  int row = 0;
  int column = 0;
  int rowSpan = 1;
  int columnSpan = 1;
  bool alignLeft = false;
};

// One frame of the window. The table lists the frames in the order of `Frame`, each after the
// frame it sits in, and the pages in the order of their tabs; a column or row holds either frames
// or controls.
struct FrameRow {
  Frame id;
  enum Host : unsigned char { Page, BelowPages, GroupBox, Layout } host;
  const char* title = ""; // the tab of a page, the frame of a group box
  Arrangement arrangement = Arrangement::Grid;
  std::optional<Place> at = {};  // in its parent frame; none for a page and the strip below
  bool stretchAtEnd = false;     // a column or row ends in empty space
  int stretchRow = -1;           // the grid row that takes the spare height
  int stretchColumn = -1;        // the grid column that takes the spare width
  std::optional<QRgb> tint = {}; // of a group box's panel
};

// What a control is. A caption is the label that names the control in the table row after it.
enum class ControlKind : unsigned char {
  CheckBox,
  LineEdit,
  RadioGroup,
  ComboBox,
  ValueLabel,
  Caption,
  Button
};

// The option field a control shows: a check box a bool, a radio group or combo box an index, a
// line edit or value label a text; none for buttons, captions and labels the window fills.
using OptionField = qm::OptionField;

// One control of the window: the pages are built, and the options read and shown, from these
// rows, in their order (which is also the order the tab key visits them). A control that shows an
// option is named, and its items and range given, by the option's row of qm::optionTable(); the
// row here holds only where and how the window shows it.
struct ControlRow {
  const char* name = ""; // the object name of a control that shows no option; empty for the others
                         // and for a caption
  ControlKind kind;
  OptionField field = {};
  Place at;
  const char* caption = "";      // of a check box, button or caption; the title of a radio group
  const char* hint = "";         // "short|long", or one text for both; see setHint
  bool tooltip = true;           // false: the hint shows in the status bar only
  const char* text = "";         // the first text of a line edit, value label or editable combo box
  int columns = 1;               // of a radio group
  bool narrow = false;           // a line edit for a number or a short text
  bool editable = false;         // a combo box whose text can be typed
  std::optional<QRgb> tint = {}; // of the control's panel
};

// The frames and controls of the window.
std::span<const FrameRow> frameTable();
std::span<const ControlRow> controlTable();

// The row of the option that the control of `row` shows; none for a control that shows none.
const qm::OptionRow* optionOf(const ControlRow& row);

// The object name of the control of `row`: that of the option it shows, or its own.
const char* controlName(const ControlRow& row);

// The built controls: one widget per row of controlTable(), and those the window wires up by
// hand, found by their object names.
struct Controls {
  std::vector<QWidget*> rows;

  RadioGroup* RadioGroup_Import_Options = nullptr;
  RadioGroup* RadioGroup_FrameRates = nullptr;
  QLineEdit* Edit_Offset = nullptr;
  QPushButton* Button_Find_Offset = nullptr;
  QLabel* Label_Offset_Found = nullptr; // what the last Find found
  QPushButton* Button_Preview = nullptr;
  QLineEdit* Edit_Prefix = nullptr;
  QCheckBox* CheckBox_change_final_HV = nullptr;
  QLineEdit* Edit_FR_Num = nullptr;
  QLineEdit* Edit_FR_Den = nullptr;
  QPushButton* Button_VDub_Plugin = nullptr;
  QPushButton* Button_Deshaker_Settings = nullptr;
  QPushButton* Button5 = nullptr;
  QComboBox* ComboBox_FF_codec = nullptr;
  QPushButton* Button_Delete_Preset = nullptr;
  QPushButton* Button_new_preset = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button4 = nullptr;
  QCheckBox* CheckBox_ffmpeg_make = nullptr;
  QCheckBox* CheckBox_VD_MakeJobs = nullptr;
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
