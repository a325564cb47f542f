/*
 * Builds and drives the main window: the tab pages come from the control tables, the status bar
 * holds a one-line hint and a run's progress bar, and the menus and buttons are wired to handlers.
 * The window keeps an options record, m_options, that holds the unit-level settings and the
 * remembered folders, while the controls hold the rest; options() merges the two, and handlers
 * read options(), change the copy and show it again through apply(). Settings are loaded once, at
 * the first activation or showing, and saved at close. Convert runs a whole conversion session in
 * the UI thread, then shows a summary and may start an encode queue or watch launched programs on
 * a timer. Most handlers run their work inside guarded, so a std::exception becomes a message box
 * instead of ending the program.
 */
#include "app/mainscreen.h"

#include "analysis/pairoffset.h"
#include "app/about.h"
#include "app/hintlabel.h"
#include "app/overridecursor.h"
#include "app/pages.h"
#include "app/previewwindow.h"
#include "app/programicon.h"
#include "app/prompts.h"
#include "app/queuepanel.h"
#include "app/radiogroup.h"
#include "app/runsummary.h"
#include "batch/conversionsession.h"
#include "batch/naming.h"
#include "batch/nextconvert.h"
#include "model/optionitems.h"
#include "platform/error.h"
#include "platform/shelllauncher.h"
#include "platform/strictint.h"
#include "platform/winpath.h"
#include "settings/controlstates.h"
#include "settings/deshakerimport.h"
#include "settings/layout.h"
#include "settings/settingsfile.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include <optional>

namespace {

// Adds a named entry to `menu` whose status tip is the part of `hint` after its vertical bar, e.g.
// "Cut|Cuts the selection and puts it on the Clipboard" gives the tip "Cuts the selection and puts
// it on the Clipboard". An empty shortcut leaves the entry without one.
QAction* menuAction(QMenu* menu, const char* name, const QString& caption, const QString& hint,
                    const QKeySequence& shortcut = {}) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(QString::fromLatin1(name));
  action->setStatusTip(longHint(hint));
  if (!shortcut.isEmpty()) {
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
  }
  return action;
}

QMenu* topMenu(QMenuBar* bar, const char* name, const QString& caption, const QString& hint) {
  QMenu* menu = bar->addMenu(caption);
  menu->setObjectName(QString::fromLatin1(name));
  // The menu's own action gets the same object name as the menu.
  menu->menuAction()->setObjectName(QString::fromLatin1(name));
  // Unlike menuAction, the hint is used whole, without splitting at a vertical bar.
  menu->menuAction()->setStatusTip(hint);
  return menu;
}

} // namespace

// Builds the whole window before any settings are read: the pages, status bar, menus and helper
// windows, then shows the start options and wires the handlers. The settings file itself is read
// later, in FormActivate.
TSDIAppForm::TSDIAppForm(WindowServices services, QWidget* parent)
    : QMainWindow(parent), m_services(services),
      m_presets(services.files, qm::PresetPath(settingsFolder())),
      m_options(qm::optionsAtStart(services.exeFolder)) {
  setObjectName("SDIAppForm");
  // A searcher brought by the services is kept; only when they bring none is the clip searcher
  // used.
  if (!m_services.offsetSearcher) {
    m_services.offsetSearcher = clipOffsetSearcher();
  }
  setWindowTitle("Quillmere V" QUILLMERE_VERSION);
  setWindowIcon(programIcon());

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  auto* pages = new QTabWidget(central);
  pages->setObjectName("PageControl1");
  auto* bottom = new QHBoxLayout;
  auto* below = new QWidget(central);
  m_convert = new QPushButton("&Convert files", central);
  m_convert->setObjectName("Button_Convert");
  m_convert->setIcon(programIcon());
  m_convert->setToolTip("Choose the input files and write the scripts (Ctrl+S)");
  m_convert->setStatusTip(m_convert->toolTip());
  // Half again as high as its natural height, e.g. 24 pixels become 36.
  m_convert->setMinimumHeight(m_convert->sizeHint().height() * 3 / 2);
  // The strip below the pages takes all the spare width, so the Convert button keeps its natural
  // width at the bottom right.
  bottom->addWidget(below, 1);
  bottom->addWidget(m_convert, 0, Qt::AlignBottom);
  // What the next Convert writes, and the tools it hands the files to, under the pages.
  m_nextConvert = new QLabel(central);
  m_nextConvert->setObjectName("Label_NextConvert");
  m_nextConvert->setTextFormat(Qt::PlainText);
  m_nextConvert->setWordWrap(true);
  m_tools = new QLabel(central);
  m_tools->setObjectName("Label_Tools");
  m_tools->setTextFormat(Qt::PlainText);
  m_tools->setWordWrap(true);
  // The tools line can be selected with the mouse, so its text can be copied.
  m_tools->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(pages, 1);
  layout->addWidget(m_nextConvert);
  layout->addWidget(m_tools);
  layout->addLayout(bottom);
  setCentralWidget(central);
  // buildPages fills both the tab widget and the strip. The Controls it returns are what
  // readControls and showControls work on, so this must come before apply, buildMenus and
  // connectHandlers.
  m_controls = buildPages(pages, below);

  statusBar()->setObjectName("StatusBar");
  statusBar()->setSizeGripEnabled(true);
  // One line for every hint: a long one is cut, whole in the line's tooltip, and nothing in the
  // window moves while the pointer rests on a control.
  m_hint = new THintLabel(statusBar());
  m_hint->setObjectName("Label_Hint");
  statusBar()->addWidget(m_hint, 1);
  m_progress = new QProgressBar(statusBar());
  m_progress->setObjectName("ProgressBar_Run");
  m_progress->setFormat("Pair %v of %m");
  m_progress->setMaximumWidth(220);
  statusBar()->addPermanentWidget(m_progress);
  // As high with the progress of a run as without it.
  m_hint->setMinimumHeight(m_progress->sizeHint().height());
  m_progress->hide();
  // A message of a run hides the hint line; the bar keeps its height all the same.
  statusBar()->setFixedHeight(statusBar()->sizeHint().height());
  // Comes after buildPages because it connects the selectionChanged of each line edit that
  // findChildren finds at this point.
  buildMenus();
  connect(m_convert, &QPushButton::clicked, this, &TSDIAppForm::M1Click);

  m_aboutBox = new TAboutBox(this);
  m_aboutBox->hide();
  m_runSummary = new TRunSummary(services.prompts, services.files.driveMap(), this);
  // The queue panel turns Windows paths into host paths through a drive map captured by value in
  // the lambda.
  m_queuePanel = new TEncodeQueuePanel(
      [map = services.files.driveMap()](const std::string& path) { return map.toHost(path); },
      this);
  m_runSummary->hide();
  // What a run started without waiting for it is watched until it ends, for the summary.
  m_watchStarted = new QTimer(this);
  // Every half second while programs started by a run still run; showRunOutcome starts the timer
  // and watchStarted stops it.
  m_watchStarted->setInterval(500);
  connect(m_watchStarted, &QTimer::timeout, this, &TSDIAppForm::watchStarted);
  m_preview = new TPreviewWindow(this);
  m_preview->hide();

  // The start options are shown before the handlers are connected, so filling the controls here
  // triggers none of them.
  apply(m_options);
  connectHandlers();
  updateDependentControls();
  // Every label stays readable: the window never shrinks below what its contents need.
  setMinimumSize(sizeHint().expandedTo(minimumSizeHint()));
}

TSDIAppForm::~TSDIAppForm() {
  // The base class's destructor still closes the window and destroys the children, which emit
  // signals (focus changes among them); none may reach a slot of this half-destroyed window.
  qApp->disconnect(this);
  QApplication::clipboard()->disconnect(this);
  for (QObject* child : findChildren<QObject*>()) {
    child->disconnect(this);
  }
}

// Does nothing until a run has given the queue panel a queue; otherwise it brings the queue's
// window to the front and activates it.
void TSDIAppForm::EncodeQueue1Click() {
  if (!m_queuePanel->hasQueue()) {
    return;
  }
  m_queuePanel->show();
  m_queuePanel->raise();
  m_queuePanel->activateWindow();
}

void TSDIAppForm::buildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu1");

  QMenu* file = topMenu(bar, "File1", "&File", "File related commands");
  // With an empty hint the entry has no status tip; it shares M1Click with the Convert button and
  // its Ctrl+S.
  QAction* convert = menuAction(file, "M1", "Convert files", {}, QKeySequence("Ctrl+S"));
  m_showQueue = menuAction(file, "EncodeQueue1", "Encode &queue",
                           "Encode queue|Shows the window of the encode queue");
  QAction* preview = menuAction(file, "Preview1", "&Preview",
                                "Preview|Shows one frame of a pair as the output will look");
  QAction* loadLayout = menuAction(file, "LoadLayout1", "Load Layout", {});
  QAction* saveLayout = menuAction(file, "SaveLayout1", "Save Layout", {});
  file->addSeparator();
  QAction* exit =
      menuAction(file, "FileExit1", "E&xit", "Exit|Exit application", QKeySequence("Ctrl+Q"));

  QMenu* edit = topMenu(bar, "Edit1", "&Edit", "Edit commands");
  m_cut = menuAction(edit, "EditCut1", "Cu&t",
                     "Cut|Cuts the selection and puts it on the Clipboard", QKeySequence("Ctrl+X"));
  m_copy =
      menuAction(edit, "EditCopy1", "&Copy",
                 "Copy|Copies the selection and puts it on the Clipboard", QKeySequence("Ctrl+C"));
  m_paste = menuAction(edit, "EditPaste1", "&Paste", "Paste|Inserts Clipboard contents",
                       QKeySequence("Ctrl+V"));

  QMenu* help = topMenu(bar, "Help1", "&Help", "Help topics");
  QAction* about = menuAction(help, "HelpAbout1", "&About...", {});

  // The window itself carries the actions, so their shortcuts work wherever the focus is in it.
  addActions({convert, exit, m_cut, m_copy, m_paste});

  connect(convert, &QAction::triggered, this, &TSDIAppForm::M1Click);
  // Only a queue that was started has a window worth showing.
  connect(file, &QMenu::aboutToShow, this,
          [this] { m_showQueue->setEnabled(m_queuePanel->hasQueue()); });
  connect(m_showQueue, &QAction::triggered, this, &TSDIAppForm::EncodeQueue1Click);
  connect(preview, &QAction::triggered, this, &TSDIAppForm::PreviewClick);
  connect(loadLayout, &QAction::triggered, this, &TSDIAppForm::LoadLayout1Click);
  connect(saveLayout, &QAction::triggered, this, &TSDIAppForm::SaveLayout1Click);
  connect(exit, &QAction::triggered, this, &TSDIAppForm::FileExit1Execute);
  connect(about, &QAction::triggered, this, &TSDIAppForm::HelpAbout1Execute);

  // The Edit commands act on whichever line edit has the focus; with none focused, they do
  // nothing.
  const auto focusedEdit = [] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); };
  connect(m_cut, &QAction::triggered, this, [focusedEdit] {
    if (QLineEdit* e = focusedEdit()) {
      e->cut();
    }
  });
  connect(m_copy, &QAction::triggered, this, [focusedEdit] {
    if (QLineEdit* e = focusedEdit()) {
      e->copy();
    }
  });
  connect(m_paste, &QAction::triggered, this, [focusedEdit] {
    if (QLineEdit* e = focusedEdit()) {
      e->paste();
    }
  });
  // The three Edit entries are updated just before the menu opens, and whenever the focus, the
  // clipboard or a line edit's selection changes.
  connect(edit, &QMenu::aboutToShow, this, &TSDIAppForm::updateEditActions);
  connect(qApp, &QApplication::focusChanged, this, &TSDIAppForm::updateEditActions);
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
          &TSDIAppForm::updateEditActions);
  for (QLineEdit* e : findChildren<QLineEdit*>()) {
    connect(e, &QLineEdit::selectionChanged, this, &TSDIAppForm::updateEditActions);
  }
  // Sets their first state before any of those signals has come.
  updateEditActions();
}

// Wires the controls that the window handles itself to their slots. Each check box, radio group
// and line edit found now also updates the dependent controls and summary lines on every change.
void TSDIAppForm::connectHandlers() {
  const Controls& c = m_controls;
  connect(c.CheckBox_change_final_HV, &QCheckBox::toggled, this,
          &TSDIAppForm::CheckBox_change_final_HVClick);
  connect(c.CheckBox_ffmpeg_make, &QCheckBox::toggled, this,
          &TSDIAppForm::CheckBox_ffmpeg_makeClick);
  connect(c.CheckBox_VD_MakeJobs, &QCheckBox::toggled, this,
          &TSDIAppForm::CheckBox_VD_MakeJobsClick);
  connect(c.RadioGroup_FrameRates, &RadioGroup::itemIndexChanged, this,
          &TSDIAppForm::RadioGroup_FrameRatesClick);
  connect(c.RadioGroup_Import_Options, &RadioGroup::itemIndexChanged, this,
          &TSDIAppForm::RadioGroup_Import_OptionsClick);
  // The dependent controls and the summary lines follow every change of an option.
  for (QCheckBox* box : findChildren<QCheckBox*>()) {
    connect(box, &QCheckBox::toggled, this, &TSDIAppForm::updateDependentControls);
  }
  for (RadioGroup* group : findChildren<RadioGroup*>()) {
    connect(group, &RadioGroup::itemIndexChanged, this, &TSDIAppForm::updateDependentControls);
  }
  for (QLineEdit* edit : findChildren<QLineEdit*>()) {
    connect(edit, &QLineEdit::textChanged, this, &TSDIAppForm::updateDependentControls);
  }
  // Key releases in these three boxes reach eventFilter, which copies their text into m_options.
  c.Edit_Prefix->installEventFilter(this);
  c.Edit_FR_Num->installEventFilter(this);
  c.Edit_FR_Den->installEventFilter(this);

  // The fill rule follows the user's choices only, not the list changes the commands make.
  connect(c.ComboBox_FF_codec, &QComboBox::activated, this, &TSDIAppForm::ComboBox_FF_codecChange);
  // No completer: typing the start of a preset name must not fill in the rest, since
  // presetTextEdited selects exact matches only.
  c.ComboBox_FF_codec->setCompleter(nullptr);
  // textEdited comes from the user's typing only, not from setEditText, so the handler's own text
  // changes do not call it again.
  connect(c.ComboBox_FF_codec->lineEdit(), &QLineEdit::textEdited, this,
          &TSDIAppForm::presetTextEdited);
  connect(c.Button_new_preset, &QPushButton::clicked, this, &TSDIAppForm::Button_new_presetClick);
  connect(c.Button_Delete_Preset, &QPushButton::clicked, this,
          &TSDIAppForm::Button_Delete_PresetClick);
  connect(c.Button1, &QPushButton::clicked, this, &TSDIAppForm::Button1Click);
  connect(c.Button2, &QPushButton::clicked, this, &TSDIAppForm::Button2Click);
  connect(c.Button3, &QPushButton::clicked, this, &TSDIAppForm::Button3Click);
  connect(c.Button4, &QPushButton::clicked, this, &TSDIAppForm::Button4Click);
  connect(c.Button5, &QPushButton::clicked, this, &TSDIAppForm::Button5Click);
  connect(c.Button_VDub_Plugin, &QPushButton::clicked, this, &TSDIAppForm::Button_VDub_PluginClick);
  connect(c.Button_Deshaker_Settings, &QPushButton::clicked, this,
          &TSDIAppForm::Button_Deshaker_SettingsClick);
  connect(c.Button_Find_Offset, &QPushButton::clicked, this, &TSDIAppForm::Button_Find_OffsetClick);
  connect(c.Button_Preview, &QPushButton::clicked, this, &TSDIAppForm::PreviewClick);
  // The box takes a whole number of frames, with its sign, as it is typed.
  c.Edit_Offset->setValidator(
      new QRegularExpressionValidator(QRegularExpression("-?[0-9]{0,10}"), c.Edit_Offset));
  // What Find said was of the box's old value.
  connect(c.Edit_Offset, &QLineEdit::textChanged, this, [this] {
    m_controls.Label_Offset_Found->clear();
    m_controls.Label_Offset_Found->setToolTip({});
  });
}

// An empty box counts as valid, and PreviewClick then uses offset 0; any text that
// tryParseStrictInt does not accept gives the message, with the text quoted in it.
std::optional<std::string> TSDIAppForm::offsetBoxError(const qm::ConversionOptions& options) {
  std::int32_t offset = 0;
  if (options.Edit_Offset.empty() || qm::tryParseStrictInt(options.Edit_Offset, offset)) {
    return std::nullopt;
  }
  return "Offset frames: '" + options.Edit_Offset +
         "' is not a valid integer value. The box takes a whole number of frames, such as 12 or "
         "-7.";
}

// Reads the controls over m_options: the result has the controls' values and m_options' unit-level
// settings. Nothing is stored, so each call reads the controls afresh.
qm::ConversionOptions TSDIAppForm::options() const {
  return readControls(m_controls, m_options);
}

// Keeps the whole record as m_options, its unit-level settings included, shows its control fields
// and then brings the dependent controls and summary lines up to date.
void TSDIAppForm::apply(const qm::ConversionOptions& options) {
  m_options = options;
  showControls(m_controls, options);
  updateDependentControls();
}

// Each state names a control by its object name; a name with no widget in the window is skipped.
// Both summary lines are made from the same snapshot of the options.
void TSDIAppForm::updateDependentControls() {
  const qm::ConversionOptions options = this->options();
  for (const qm::ControlState& state : qm::dependentControlStates(options)) {
    if (auto* widget = findChild<QWidget*>(QString::fromLatin1(state.control))) {
      widget->setEnabled(state.enabled);
      widget->setVisible(state.visible);
    }
  }
  m_nextConvert->setText("Next Convert: " + toQ(qm::nextConvertSummary(options, {}, {})));
  m_tools->setText(toQ(qm::chosenToolsLine(options, m_services.files)));
}

// Runs `command` and shows the what() text of any std::exception thrown from it, a user error or
// another, in a message box; the window carries on afterwards.
template <typename Command> void TSDIAppForm::guarded(Command&& command) {
  try {
    command();
  } catch (const qm::UserError& error) {
    showMessage(error.what());
  } catch (const std::exception& error) {
    // Not one of ours, but the window must survive it and say what happened.
    showMessage(error.what());
  }
}

void TSDIAppForm::showMessage(const std::string& text) {
  m_services.prompts.showMessage(this, toQ(text));
}

// An empty settings folder falls back to the executable's folder, for the settings file and the
// preset file alike.
std::string TSDIAppForm::settingsFolder() const {
  return m_services.settingsFolder.empty() ? m_services.exeFolder : m_services.settingsFolder;
}

void TSDIAppForm::showMessages(const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    showMessage(text);
  }
}

int TSDIAppForm::presetCount() const {
  return static_cast<int>(m_presetItems.size());
}

// Replaces the preset list with the box's signals blocked, so no handler sees the list half
// rebuilt. m_presetItems is kept alongside the box, so an index means the same item in both. An
// index outside 0 to count-1, e.g. -1, or 5 with three items, selects nothing, and the text that
// was in the edit line is put back.
void TSDIAppForm::setPresetItems(const std::vector<std::string>& items, int selected) {
  QComboBox* box = m_controls.ComboBox_FF_codec;
  const QString text = box->currentText();
  const QSignalBlocker blocker(box);
  m_presetItems = items;
  box->clear();
  for (const std::string& item : items) {
    box->addItem(toQ(item));
  }
  box->setCurrentIndex(selected >= 0 && selected < presetCount() ? selected : -1);
  if (box->currentIndex() < 0) {
    box->setEditText(text);
  }
}

// Reloads the names from the preset store and keeps the same preset selected by name, not by
// index: if "B" was at index 1 and a name is added before it, B is selected at index 2. A selected
// name missing from the new list, or no selection, leaves nothing selected.
void TSDIAppForm::refreshPresetList() {
  const int selected = m_controls.ComboBox_FF_codec->currentIndex();
  const std::string name = selected >= 0 && selected < presetCount()
                               ? m_presetItems[static_cast<std::size_t>(selected)]
                               : std::string();
  std::vector<std::string> items = m_presets.names();
  int keep = -1;
  // With no selected preset the loop does not run, so an item with an empty name is never matched.
  for (std::size_t i = 0; i < items.size() && !name.empty(); ++i) {
    if (items[i] == name) {
      keep = static_cast<int>(i);
      break;
    }
  }
  setPresetItems(items, keep);
}

// Window activation runs FormActivate before the base class handles the event. Status tips from
// any child, hovered controls and menu entries alike, go to the hint line and are consumed, so the
// status bar's message area does not show them.
bool TSDIAppForm::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) {
    FormActivate();
  }
  if (event->type() == QEvent::StatusTip) {
    m_hint->setHint(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  return QMainWindow::event(event);
}

void TSDIAppForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A window manager may show the window without activating it; the settings must be loaded
  // all the same, or the save at close would replace them with the defaults.
  if (!m_activated) {
    FormActivate();
  }
}

// The first call loads everything: the preset list, then the settings file over the current
// options, then the fields of the selected preset. Each step is guarded on its own, so one that
// fails leaves the others running. Later calls only reload the preset list once the About box has
// closed.
void TSDIAppForm::FormActivate() {
  if (m_activated) {
    // Only the About box counts as another window of the program; its closing brings the
    // preset file's changes in without throwing away the options the user has set.
    if (m_aboutShown && !m_aboutBox->isVisible()) {
      m_aboutShown = false;
      guarded([this] { refreshPresetList(); });
    }
    return;
  }
  // Set before the loading, so neither the activations that the message boxes below cause nor a
  // load that fails starts it again.
  m_activated = true;
  guarded([this] { setPresetItems(m_presets.names(), -1); });
  guarded([this] {
    // LoadSettings works on a copy of what the controls show now, which apply then shows.
    qm::ConversionOptions loaded = options();
    // The preset list was filled first, so presetCount here counts its items.
    const qm::SettingsContext context{m_services.exeFolder, presetCount()};
    const std::string path = qm::SettingsPath(settingsFolder());
    // Checked before loading: a first start is one without a settings file.
    const bool firstStart = !m_services.files.exists(path);
    const auto messages =
        qm::LoadSettings(m_services.files, path, loaded, context, m_pickerFolders);
    if (firstStart && !m_services.firstStartFolder.empty()) {
      // No folder is stored yet: the user's clips are not in the program's folder, and the
      // right ones are looked for beside the left ones.
      loaded.PathLeft = m_services.firstStartFolder;
      loaded.PathRight.clear();
    }
    apply(loaded);
    // The messages come after apply, so the window already shows the loaded options behind them.
    showMessages(messages);
  });
  // Apart, so that a preset file that cannot be read loses none of the loaded options, which
  // the save at close would otherwise replace with the defaults.
  ComboBox_FF_codecChange();
}

// With encodes of the queue running or waiting, a No keeps the window open; a Yes cancels them,
// then the settings are saved and the window closes.
void TSDIAppForm::closeEvent(QCloseEvent* event) {
  if (m_queuePanel->running()) {
    if (!m_services.prompts.ask(this, "Encodes of the queue are still running or waiting. Cancel "
                                      "them and close Quillmere?")) {
      event->ignore();
      return;
    }
    m_queuePanel->cancelAll();
  }
  FormClose();
  event->accept();
}

// A save that fails is shown as a message, but the window still closes.
void TSDIAppForm::FormClose() {
  guarded([this] {
    qm::SaveSettings(m_services.files, qm::SettingsPath(settingsFolder()), options());
  });
}

void TSDIAppForm::FileExit1Execute() {
  close();
}

void TSDIAppForm::HelpAbout1Execute() {
  // Marks the box as shown, so the first activation after it closes reloads the preset list.
  m_aboutShown = true;
  m_services.prompts.showModal(*m_aboutBox);
}

void TSDIAppForm::announceWinePrefix() {
  // Wine's first start in a new prefix makes it, which takes a while: said before it begins.
  if (const auto notice = qm::winePrefixNotice(m_services.files.driveMap())) {
    m_services.prompts.showNotice(this, toQ(*notice));
  }
}

// The status message and the bar show the same count, e.g. done 2 and total 5 give "Converting:
// pair 2 of 5" and a bar showing "Pair 2 of 5".
void TSDIAppForm::showProgress(int done, int total) {
  statusBar()->showMessage(QString("Converting: pair %1 of %2").arg(done).arg(total));
  m_progress->setRange(0, total);
  m_progress->setValue(done);
  m_progress->show();
  // Painted at once: the run holds the thread until it ends.
  statusBar()->repaint();
}

// Bundles the callbacks a conversion session calls. They hold this window, `options` and `report`
// by reference, so they are valid only while M1Click's locals live; the session that holds them
// ends inside M1Click's block.
qm::RunServices TSDIAppForm::runServices(const qm::ConversionOptions& options, RunReport& report) {
  qm::RunServices services;
  services.progress = [this, &report](int done, int total) {
    report.pairsDone = done;
    report.pairCount = total;
    showProgress(done, total);
  };
  // The run must not write over the files the window keeps its settings and presets in.
  services.filesRead = {qm::SettingsPath(settingsFolder()), m_presets.path()};
  // Only when each pair finds its own offset does the session get a per-pair search; it searches
  // with a progress dialog, and cancelling it ends the run with a user error.
  if (options.CheckBox_Offset_Per_Pair) {
    services.pairOffset = [this, &options](const qm::ClipPair& pair) {
      const qm::analysis::PairOffsetRules rules{
          "Each pair its own", std::nullopt,
          "Find it with \"Find\", or untick \"Each pair its own\" to give one offset for "
          "every pair."};
      // The empty braces pass no value for the last argument of pairOffsetText.
      return qm::analysis::pairOffsetText(
          options, pair, m_services.files.driveMap(), rules,
          [this](const qm::analysis::MediaSource& left, const qm::analysis::MediaSource& right) {
            auto finding = searchWithProgress(this, m_services.offsetSearcher, left, right);
            if (!finding) {
              throw qm::UserError("The offset search was cancelled. Nothing was written.");
            }
            return *finding;
          },
          {});
    };
  }
  // Frame counts of a pair are read from its clips, `atMost` passed through unchanged.
  services.pairFrameCounts = [this, &options](const qm::ClipPair& pair, long long atMost) {
    return qm::analysis::pairFrameCounts(options, pair, m_services.files.driveMap(), atMost);
  };
  // Asked when outputs already exist; a false answer leaves them in place, and keepOutputsHint is
  // the text set for that case.
  services.replaceOutputs = [this](const std::vector<std::string>& existing) {
    return m_services.prompts.ask(
        this, toQ(qm::existingOutputsMessage(existing) + " Replace what is there?"));
  };
  services.keepOutputsHint = "What was there is kept.";
  return services;
}

// Runs a whole conversion in the UI thread: checks, the input dialogs, the session, then the
// outcome. m_running turns away a second Convert that would otherwise start while this one is
// still inside its dialogs.
void TSDIAppForm::M1Click() {
  if (m_running) {
    return;
  }
  const qm::ConversionOptions options = this->options();
  // Queueing needs both the queue chosen in the options and a job starter from the services;
  // without the starter the run launches or starts nothing instead.
  const bool queued =
      qm::windowStart(options) == qm::EncoderStart::Queue && m_services.jobStarter != nullptr;
  // One queue at a time: a second one would encode beside the first, over its files.
  if (queued && m_queuePanel->running()) {
    showMessage("The encode queue of the last run is still working. Wait for it, or cancel it "
                "in its window, before a run that encodes with the queue.");
    EncodeQueue1Click();
    return;
  }
  // The box's value is needed only when the pairs do not find their own.
  if (!options.CheckBox_Offset_Per_Pair) {
    // Checked before any dialog opens, so a bad offset stops the run before the user picks files.
    if (const auto error = offsetBoxError(options)) {
      showMessage(*error);
      return;
    }
  }
  m_running = true;
  qm::RememberedFolders folders{options.PathLeft, options.PathRight, m_rightDialogFirstFile};
  qm::RunOutcome outcome;
  RunReport report;
  std::optional<std::string> failure;
  std::optional<qm::FirstStartHook> announcing;
  // announcing exists only with a launcher; it is given the notice to call, and its presence
  // decides between Launch and None below.
  if (m_services.launcher != nullptr) {
    announcing.emplace(*m_services.launcher, [this] { announceWinePrefix(); });
  }
  {
    // The file dialogs put the arrow back while they show.
    const OverrideCursor busy(Qt::WaitCursor);
    qm::ConversionSession session(m_services.files, runServices(options, report));
    // Queue when queued, else Launch when there is a launcher, else None; e.g. the queue chosen
    // but no job starter, with a launcher, gives Launch.
    const qm::EncoderStart start = queued                   ? qm::EncoderStart::Queue
                                   : announcing.has_value() ? qm::EncoderStart::Launch
                                                            : qm::EncoderStart::None;
    try {
      session.checkOptions(options);
      // A cancelled input dialog ends the run as Cancelled without starting the session's work.
      if (const auto inputs = qm::askInputFiles(options, m_services.dialogs, folders)) {
        outcome = session.run(options, *inputs, folders, start);
        if (announcing) {
          session.launch(outcome, *announcing);
        }
      } else {
        outcome.end = qm::RunOutcome::End::Cancelled;
      }
    } catch (const std::exception& error) {
      failure = error.what();
    }
    // Taken even after a failure, so the summary can list what was written before it.
    report.written = session.written();
    statusBar()->clearMessage();
    m_progress->hide();
  }
  // The remembered folders stay updated even when the run stopped after the selection.
  m_options.PathLeft = folders.PathLeft;
  m_options.PathRight = folders.PathRight;
  m_rightDialogFirstFile = folders.RightDialogFirstFile;
  // Cleared before showRunOutcome, so a Convert that comes while the summary shows is not turned
  // away.
  m_running = false;
  showRunOutcome(options, outcome, std::move(report), failure);
}

// Chooses what the user sees of a run: messages first, then, unless the run was cancelled or
// failed with nothing written, the summary. A queued run with jobs also starts the queue panel,
// with the jobs moved out of `outcome`.
void TSDIAppForm::showRunOutcome(const qm::ConversionOptions& options, qm::RunOutcome& outcome,
                                 RunReport report, std::optional<std::string> failure) {
  if (outcome.end == qm::RunOutcome::End::MvcMissing) {
    // An MvcMissing end replaces any exception text with the mvcMissingMessage of the missing
    // file.
    failure = qm::mvcMissingMessage(outcome.missingFile);
  }
  if (failure) {
    showMessage(*failure);
  }
  showMessages(outcome.launchFailures);
  // A run that the user cancelled, or that a message ended before it wrote anything, needs no
  // summary: the message box said it all.
  const bool cancelled = !failure && outcome.end == qm::RunOutcome::End::Cancelled;
  // E.g. a failure after two files were written still gets a summary, with the failure as its stop
  // text; a failure with none written gets only its message.
  if (cancelled || (failure && report.written.empty())) {
    return;
  }
  // After a failure the pair count stays what the progress callback last reported, which is how
  // far the run got.
  if (!failure) {
    report.pairCount = outcome.pairCount;
  }
  report.started = outcome.started;
  const bool queued = outcome.start == qm::EncoderStart::Queue;
  if (queued) {
    for (const qm::EncodeJob& job : outcome.encodeJobs) {
      report.queued.emplace_back(job.script, qm::encoderName(job));
    }
  }
  report.startFailures = outcome.launchFailures;
  report.warnings = outcome.warnings;
  report.stop = failure.value_or(std::string());
  m_runSummary->show(report);
  // Programs launched without waiting are then checked by watchStarted until none is left running.
  if (m_services.launcher != nullptr && m_services.launcher->hasRunning()) {
    m_watchStarted->start();
  }
  // The notice comes before the queue starts its first encode; encodeJobs is moved into the panel
  // here, so `outcome` holds no jobs afterwards.
  if (queued && !outcome.encodeJobs.empty()) {
    announceWinePrefix();
    m_queuePanel->start(std::move(outcome.encodeJobs), outcome.encodeLocks, *m_services.jobStarter,
                        qm::encodeSlots(options));
    m_queuePanel->show();
  }
  // The summary is modal, and the queue panel started above stays open beside it.
  m_services.prompts.showModal(*m_runSummary);
}

// Called by the timer: each program that has ended is handed to the summary, and one that never
// started or exited with a status other than zero counts as a failure. The timer stops once no
// launched program is still running.
void TSDIAppForm::watchStarted() {
  bool failed = false;
  for (const qm::ProgramEnd& end : m_services.launcher->takeEnded()) {
    m_runSummary->addEnded(end);
    failed = failed || !end.started || end.status != 0;
  }
  // A failure is shown also when the summary was closed before it came.
  if (failed && !m_runSummary->isVisible()) {
    // Qualified because the summary's own show takes a report and hides the dialog's show(); this
    // shows the summary again as it is.
    m_runSummary->QDialog::show();
  }
  if (!m_services.launcher->hasRunning()) {
    m_watchStarted->stop();
  }
}

// A cancelled layout dialog gives no messages and changes nothing; otherwise the loaded layout is
// shown and checked like the settings at the first activation, ending with the selected preset's
// fields filled.
void TSDIAppForm::LoadLayout1Click() {
  guarded([this] {
    qm::ConversionOptions loaded = options();
    const qm::SettingsContext context{m_services.exeFolder, presetCount()};
    const auto messages =
        qm::LoadLayout(m_services.dialogs, m_services.files, loaded, context, m_pickerFolders);
    if (!messages) {
      return;
    }
    apply(loaded);
    showMessages(*messages);
    ComboBox_FF_codecChange();
  });
}

void TSDIAppForm::SaveLayout1Click() {
  guarded([this] { qm::SaveLayout(m_services.dialogs, m_services.files, options()); });
}

void TSDIAppForm::CheckBox_change_final_HVClick() {
  updateDependentControls();
}

void TSDIAppForm::CheckBox_ffmpeg_makeClick() {
  updateDependentControls();
}

void TSDIAppForm::CheckBox_VD_MakeJobsClick() {
  updateDependentControls();
}

void TSDIAppForm::RadioGroup_FrameRatesClick() {
  updateDependentControls();
}

void TSDIAppForm::RadioGroup_Import_OptionsClick() {
  updateDependentControls();
}

// Runs the key-up handler of the watched box, then passes the event on; it never consumes an
// event.
bool TSDIAppForm::eventFilter(QObject* watched, QEvent* event) {
  // A held key repeats its presses but is released once.
  if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
    if (watched == m_controls.Edit_Prefix) {
      Edit_PrefixKeyUp();
    } else if (watched == m_controls.Edit_FR_Num) {
      Edit_User_FRKeyUp();
    } else if (watched == m_controls.Edit_FR_Den) {
      Edit_FR_DenKeyUp();
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// The prefix is copied into m_options on each key release, as well as staying in the box.
void TSDIAppForm::Edit_PrefixKeyUp() {
  m_options.FilePrefix = fromQ(m_controls.Edit_Prefix->text());
}

// Any exception from parsing becomes a message through guarded, and the assignment then does not
// happen, so m_options keeps its last value.
void TSDIAppForm::Edit_User_FRKeyUp() {
  guarded(
      [this] { m_options.UserFrNum = qm::parseStrictInt(fromQ(m_controls.Edit_FR_Num->text())); });
}

void TSDIAppForm::Edit_FR_DenKeyUp() {
  guarded(
      [this] { m_options.UserFrDen = qm::parseStrictInt(fromQ(m_controls.Edit_FR_Den->text())); });
}

void TSDIAppForm::presetTextEdited(const QString& text) {
  // Typed text selects the preset of exactly that name, or none; the typed text stays.
  QComboBox* box = m_controls.ComboBox_FF_codec;
  const int match = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (box->currentIndex() != match) {
    // The cursor and text are kept because setCurrentIndex replaces the edit text with the item's
    // text; e.g. typing "ab" while the preset "abc" is selected selects none and leaves "ab" with
    // the cursor after the b.
    const int cursor = box->lineEdit()->cursorPosition();
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(match);
    box->setEditText(text);
    box->lineEdit()->setCursorPosition(cursor);
  }
  // Runs on every keystroke, match or not, so the preset fields follow the typed name.
  ComboBox_FF_codecChange();
}

// Fills the fields of the selected preset, found through m_presets and m_presetItems, into the
// current options and shows them; a failure leaves the controls as they were.
void TSDIAppForm::ComboBox_FF_codecChange() {
  guarded([this] {
    qm::ConversionOptions filled = options();
    qm::fillPresetFields(filled, m_presets, m_presetItems);
    apply(filled);
  });
}

void TSDIAppForm::Button_new_presetClick() {
  guarded([this] {
    qm::ConversionOptions changed = options();
    // saveNewPreset changes `changed` as well as giving the new list; the list is shown with
    // nothing selected before apply shows `changed`.
    const auto items = qm::saveNewPreset(m_presets, changed);
    setPresetItems(items, -1);
    apply(changed);
  });
}

void TSDIAppForm::Button_Delete_PresetClick() {
  guarded([this] {
    qm::ConversionOptions changed = options();
    // The deletion may give a text to leave in the box; the preset index is then set to -1 so that
    // apply selects no item over that text.
    const auto deletion = qm::deleteSelectedPreset(m_presets, changed, m_presetItems);
    setPresetItems(deletion.items, -1);
    if (deletion.shownText) {
      m_controls.ComboBox_FF_codec->setEditText(toQ(*deletion.shownText));
    }
    changed.ComboBox_FF_codec = -1;
    apply(changed);
  });
}

// The options are shown again only when the picker reports a choice.
void TSDIAppForm::runPicker(qm::ToolPicker picker) {
  guarded([this, picker] {
    qm::ConversionOptions picked = options();
    if (qm::runToolPicker(picker, m_services.dialogs, picked, m_pickerFolders, m_services.files)) {
      apply(picked);
    }
  });
}

void TSDIAppForm::Button1Click() {
  runPicker(qm::ToolPicker::VcfDeint);
}

void TSDIAppForm::Button2Click() {
  runPicker(qm::ToolPicker::VcfSeparate);
}

void TSDIAppForm::Button3Click() {
  runPicker(qm::ToolPicker::VcfLR);
}

void TSDIAppForm::Button4Click() {
  runPicker(qm::ToolPicker::VirtualDub2);
}

void TSDIAppForm::Button5Click() {
  runPicker(qm::ToolPicker::Ffmpeg);
}

void TSDIAppForm::Button_VDub_PluginClick() {
  runPicker(qm::ToolPicker::DeshakerPlugin);
}

void TSDIAppForm::Button_Deshaker_SettingsClick() {
  guarded([this] {
    qm::ConversionOptions imported = options();
    if (qm::importDeshakerSettings(m_services.dialogs, m_services.files, imported)) {
      apply(imported);
    }
  });
}

// The focus outside this window, e.g. in a dialog, disables all three entries. Copy needs a
// selection; Cut needs one in a box that is not read-only; Paste needs such a box and text on the
// clipboard.
void TSDIAppForm::updateEditActions() {
  const auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  const bool inWindow = edit != nullptr && isAncestorOf(edit);
  const bool selection = inWindow && edit->hasSelectedText();
  m_cut->setEnabled(selection && !edit->isReadOnly());
  m_copy->setEnabled(selection);
  m_paste->setEnabled(inWindow && !edit->isReadOnly() &&
                      !QApplication::clipboard()->text().isEmpty());
}

// Asks for one clip, or for a left and a right one, with the file dialogs and makes the preview
// pair of them; a dialog cancelled or left empty gives none. `use` names the dialogs, e.g.
// "Offset" gives OpenDialog_Offset_L and OpenDialog_Offset_R.
std::optional<qm::analysis::PreviewPair> TSDIAppForm::askPair(const std::string& use,
                                                              bool withRight) {
  qm::ConversionOptions options = this->options();
  if (withRight) {
    // Two clips are asked for: they are read as the two files of separate input.
    options.RadioGroup_Input_Format = qm::kInputSeparate;
  }
  // Picture input asks for a run of pictures instead of one clip.
  const bool pictures = options.RadioGroup_Import_Options == qm::kImportPictures;
  const std::string what = pictures ? "pictures" : "clip";
  qm::OpenDialogRequest request;
  request.name = "OpenDialog_" + use + "_L";
  request.title = withRight ? "Select the left " + what + " of the pair" : "Select the " + what;
  if (pictures) {
    request.title += ", from the first to the last";
  }
  request.initialFolder = options.PathLeft;
  const auto left = m_services.dialogs.openFiles(request);
  if (!left || left->empty()) {
    return std::nullopt;
  }
  std::optional<std::vector<std::string>> right;
  if (withRight) {
    request.name = "OpenDialog_" + use + "_R";
    request.title = "Select the right " + what + " of the pair";
    if (pictures) {
      request.title += ", from the first to the last";
    }
    // The right clip of a pair usually lies beside its left one.
    request.initialFolder = qm::winpath::Folder(left->front());
    right = m_services.dialogs.openFiles(request);
    if (!right || right->empty()) {
      return std::nullopt;
    }
  }
  // The pair as a run makes it of these selections, so that its clips are those its source
  // lines open: a picture sequence from the first picture chosen to the last.
  qm::ClipPair pair;
  pair.LeftFile = left->front();
  // With one clip, the same file stands for both sides.
  pair.RightFile = right ? right->front() : pair.LeftFile;
  if (pictures) {
    // For pictures the whole chosen lists set the sequence patterns; with one side only, the right
    // list is empty.
    qm::setPicturePatterns(options, pair, *left, right.value_or(std::vector<std::string>{}));
  }
  return qm::analysis::pairClips(options, pair, m_services.files.driveMap());
}

// Asks for a pair, searches its offset with a progress dialog and reports the result in the label
// under the box. A found offset goes into the box; a search that finds none leaves the box alone
// and also says so in a message box.
void TSDIAppForm::Button_Find_OffsetClick() {
  guarded([this] {
    const auto pair = askPair("Offset", true);
    if (!pair) {
      return;
    }
    // Kept before the search, with the import mode, so that Preview can offer this pair even when
    // the search is cancelled.
    m_foundPair = *pair;
    m_foundPairImport = options().RadioGroup_Import_Options;
    const auto finding =
        searchWithProgress(this, m_services.offsetSearcher, pair->left, pair->right);
    QLabel* found = m_controls.Label_Offset_Found;
    if (!finding) {
      found->setText("The search was cancelled; the box keeps its value.");
    } else if (finding->found) {
      // The box is set before the label, because its textChanged clears the label; the other order
      // would blank the new text at once.
      m_controls.Edit_Offset->setText(QString::number(finding->frames));
      found->setText(QString::fromStdString("Found: offset " + std::to_string(finding->frames) +
                                            " (" + qm::analysis::methodName(finding->method) +
                                            ", " + qm::analysis::strengthText(*finding) +
                                            " match)"));
      found->setToolTip(QString::fromStdString(qm::analysis::confidenceMeaning(*finding)));
    } else {
      const std::string reasons = qm::analysis::notFoundReasons(*finding);
      found->setText("Not found; the box keeps its value.");
      found->setToolTip(
          QString::fromStdString(reasons + " " + qm::analysis::confidenceMeaning(*finding)));
      showMessage("No offset was found for this pair. " + reasons +
                  " Type the offset into the Offset box yourself. " + qm::analysis::kClapHint);
    }
  });
}

// Checks the offset box first, then previews either the pair Find used or one asked for now, at
// the box's offset.
void TSDIAppForm::PreviewClick() {
  guarded([this] {
    const qm::ConversionOptions options = this->options();
    // Read before asking: a wrong offset is said at once.
    if (const auto error = offsetBoxError(options)) {
      throw qm::UserError(*error);
    }
    const std::int32_t offset =
        options.Edit_Offset.empty() ? 0 : qm::parseStrictInt(options.Edit_Offset);
    const bool separate = options.RadioGroup_Input_Format == qm::kInputSeparate;
    std::optional<qm::analysis::PreviewPair> pair;
    // The pair Find used is offered only for separate input, and only when the import mode is
    // still the one it was made with; a No asks for another pair.
    if (separate && m_foundPair && m_foundPairImport == options.RadioGroup_Import_Options &&
        m_services.prompts.ask(this, toQ("Preview the pair Find used, \"" + m_foundPair->left.path +
                                         "\" and \"" + m_foundPair->right.path +
                                         "\"? No chooses another pair."))) {
      pair = m_foundPair;
    } else {
      pair = askPair("Preview", separate);
    }
    if (!pair) {
      return;
    }
    m_preview->showPair(options, *pair, offset);
    // The preview window is not modal: it is shown and raised, and the main window stays usable.
    m_preview->show();
    m_preview->raise();
  });
}
