#include "app/pages.h"

#include "app/radiogroup.h"
#include "settings/optiontable.h"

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

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

// The items of the option that the control of `row` shows, as its row of the option table
// names them; none for the preset list, which the window fills.
QStringList optionItems(const ControlRow& row) {
  QStringList items;
  if (const qm::OptionRow* option = optionOf(row)) {
    for (const char* item : option->items) {
      items << QString::fromUtf8(item);
    }
  }
  return items;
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

void tint(QWidget* panel, const std::optional<QRgb>& hue) {
  if (hue) {
    new PanelTint(panel, QColor(*hue));
  }
}

// A frame as built: the widget its members are made in, and the layout they go into.
struct BuiltFrame {
  QWidget* host = nullptr;
  QLayout* layout = nullptr;
};

// A layout of `arrangement` on `host`; without a host, one to nest in another layout.
QLayout* arrange(Arrangement arrangement, QWidget* host) {
  switch (arrangement) {
  case Arrangement::Column:
    return new QVBoxLayout(host);
  case Arrangement::Row:
    return new QHBoxLayout(host);
  case Arrangement::Grid:
    break;
  }
  return new QGridLayout(host);
}

// Puts `item` (a widget or a layout) at `place` in `frame`: in its cell of a grid, or after the
// members before it in a column or row.
template <typename Item> void put(const BuiltFrame& frame, const Place& place, Item* item) {
  if (auto* grid = qobject_cast<QGridLayout*>(frame.layout)) {
    const Qt::Alignment align = place.alignLeft ? Qt::AlignLeft : Qt::Alignment();
    if constexpr (std::is_base_of_v<QWidget, Item>) {
      grid->addWidget(item, place.row, place.column, place.rowSpan, place.columnSpan, align);
    } else {
      grid->addLayout(item, place.row, place.column, place.rowSpan, place.columnSpan, align);
    }
  } else if constexpr (std::is_base_of_v<QWidget, Item>) {
    static_cast<QBoxLayout*>(frame.layout)->addWidget(item);
  } else {
    static_cast<QBoxLayout*>(frame.layout)->addLayout(item);
  }
}

std::vector<BuiltFrame> buildFrames(QTabWidget* pages, QWidget* below) {
  std::vector<BuiltFrame> built;
  for (const FrameRow& frame : frameTable()) {
    BuiltFrame made;
    switch (frame.host) {
    case FrameRow::Page:
      made.host = new QWidget(pages);
      pages->addTab(made.host, frame.title);
      made.layout = arrange(frame.arrangement, made.host);
      break;
    case FrameRow::BelowPages:
      made.host = below;
      made.layout = arrange(frame.arrangement, made.host);
      break;
    case FrameRow::GroupBox: {
      const BuiltFrame& parent = built[static_cast<std::size_t>(frame.at->frame)];
      made.host = new QGroupBox(frame.title, parent.host);
      made.layout = arrange(frame.arrangement, made.host);
      put(parent, *frame.at, made.host);
      tint(made.host, frame.tint);
      break;
    }
    case FrameRow::Layout: {
      const BuiltFrame& parent = built[static_cast<std::size_t>(frame.at->frame)];
      made.host = parent.host;
      made.layout = arrange(frame.arrangement, nullptr);
      put(parent, *frame.at, made.layout);
      break;
    }
    }
    if (auto* grid = qobject_cast<QGridLayout*>(made.layout)) {
      if (frame.stretchRow >= 0) {
        grid->setRowStretch(frame.stretchRow, 1);
      }
      if (frame.stretchColumn >= 0) {
        grid->setColumnStretch(frame.stretchColumn, 1);
      }
    }
    built.push_back(made);
  }
  return built;
}

// Makes the control of `row` in `parent`, with its name, caption, items, hint and first state.
QWidget* makeControl(const ControlRow& row, QWidget* parent) {
  const QString caption = QString::fromUtf8(row.caption);
  const QString text = QString::fromUtf8(row.text);
  QWidget* widget = nullptr;
  switch (row.kind) {
  case ControlKind::CheckBox:
    widget = new QCheckBox(caption, parent);
    break;
  case ControlKind::LineEdit: {
    auto* edit = new QLineEdit(text, parent);
    // Boxes for a number or a short text need not stretch over the page.
    if (row.narrow) {
      edit->setMaximumWidth(90);
    }
    // A box for a number of a range of its own takes only the numbers in it.
    if (const qm::OptionRow* option = optionOf(row)) {
      if (const auto range = qm::ownRange(*option)) {
        edit->setValidator(new QIntValidator(range->first, range->second, edit));
      }
    }
    widget = edit;
    break;
  }
  case ControlKind::RadioGroup: {
    auto* group = new RadioGroup(caption, optionItems(row), row.columns, parent);
    group->setItemIndex(0);
    widget = group;
    break;
  }
  case ControlKind::ComboBox: {
    auto* box = new QComboBox(parent);
    box->addItems(optionItems(row));
    if (row.editable) {
      box->setEditable(true);
      box->setInsertPolicy(QComboBox::NoInsert);
      box->setEditText(text);
    }
    widget = box;
    break;
  }
  case ControlKind::ValueLabel: {
    // A label that holds a value (a path) rather than a caption.
    auto* holder = new QLabel(text, parent);
    holder->setTextFormat(Qt::PlainText);
    holder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    widget = holder;
    break;
  }
  case ControlKind::Caption: {
    auto* label = new QLabel(caption, parent);
    label->setTextFormat(Qt::PlainText);
    widget = label;
    break;
  }
  case ControlKind::Button:
    widget = new QPushButton(caption, parent);
    break;
  }
  widget->setObjectName(QString::fromLatin1(controlName(row)));
  if (*row.hint != '\0') {
    setHint(widget, QString::fromUtf8(row.hint), row.tooltip);
  }
  tint(widget, row.tint);
  return widget;
}

// The control named `name` of the built table, as type W.
template <typename W> W* named(const std::vector<QWidget*>& rows, std::string_view name) {
  const std::span<const ControlRow> table = controlTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (name == controlName(table[i])) {
      if (auto* widget = qobject_cast<W*>(rows[i])) {
        return widget;
      }
    }
  }
  throw std::logic_error("The window has no control " + std::string(name) + " of its kind.");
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
  const std::vector<BuiltFrame> frames = buildFrames(pages, below);
  Controls c;
  const std::span<const ControlRow> table = controlTable();
  for (const ControlRow& row : table) {
    const BuiltFrame& frame = frames[static_cast<std::size_t>(row.at.frame)];
    QWidget* widget = makeControl(row, frame.host);
    put(frame, row.at, widget);
    c.rows.push_back(widget);
  }
  for (std::size_t i = 0; i + 1 < table.size(); ++i) {
    if (table[i].kind == ControlKind::Caption) {
      static_cast<QLabel*>(c.rows[i])->setBuddy(c.rows[i + 1]);
    }
  }
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (frameTable()[i].stretchAtEnd) {
      static_cast<QBoxLayout*>(frames[i].layout)->addStretch();
    }
  }
  pages->setCurrentIndex(0);

  c.RadioGroup_Import_Options = named<RadioGroup>(c.rows, "RadioGroup_Import_Options");
  c.RadioGroup_FrameRates = named<RadioGroup>(c.rows, "RadioGroup_FrameRates");
  c.Edit_Offset = named<QLineEdit>(c.rows, "Edit_Offset");
  c.Button_Find_Offset = named<QPushButton>(c.rows, "Button_Find_Offset");
  c.Label_Offset_Found = named<QLabel>(c.rows, "Label_Offset_Found");
  c.Button_Preview = named<QPushButton>(c.rows, "Button_Preview");
  c.Edit_Prefix = named<QLineEdit>(c.rows, "Edit_Prefix");
  c.CheckBox_change_final_HV = named<QCheckBox>(c.rows, "CheckBox_change_final_HV");
  c.Edit_FR_Num = named<QLineEdit>(c.rows, "Edit_FR_Num");
  c.Edit_FR_Den = named<QLineEdit>(c.rows, "Edit_FR_Den");
  c.Button_VDub_Plugin = named<QPushButton>(c.rows, "Button_VDub_Plugin");
  c.Button_Deshaker_Settings = named<QPushButton>(c.rows, "Button_Deshaker_Settings");
  c.Button5 = named<QPushButton>(c.rows, "Button5");
  c.ComboBox_FF_codec = named<QComboBox>(c.rows, "ComboBox_FF_codec");
  c.Button_Delete_Preset = named<QPushButton>(c.rows, "Button_Delete_Preset");
  c.Button_new_preset = named<QPushButton>(c.rows, "Button_new_preset");
  c.Button1 = named<QPushButton>(c.rows, "Button1");
  c.Button2 = named<QPushButton>(c.rows, "Button2");
  c.Button3 = named<QPushButton>(c.rows, "Button3");
  c.Button4 = named<QPushButton>(c.rows, "Button4");
  c.CheckBox_ffmpeg_make = named<QCheckBox>(c.rows, "CheckBox_ffmpeg_make");
  c.CheckBox_VD_MakeJobs = named<QCheckBox>(c.rows, "CheckBox_VD_MakeJobs");
  return c;
}
