#include "app/mainscreen.h"

#include "app/about.h"
#include "app/overridecursor.h"
#include "app/pages.h"
#include "app/programicon.h"
#include "app/prompts.h"
#include "app/queuepanel.h"
#include "app/radiogroup.h"
#include "app/runsummary.h"
#include "batch/conversionbatch.h"
#include "platform/error.h"
#include "platform/strictint.h"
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
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include <optional>

namespace {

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
  menu->menuAction()->setObjectName(QString::fromLatin1(name));
  menu->menuAction()->setStatusTip(hint);
  return menu;
}

// Passes every start on and notes those that happened, for the run's summary.
class StartRecorder : public qm::Launcher {
public:
  explicit StartRecorder(qm::Launcher& launcher) : m_launcher(launcher) {}
  void open(const qm::LaunchRequest& request) override {
    m_launcher.open(request);
    started.push_back(request);
  }
  void openAfterEarlier(const qm::LaunchRequest& request) override {
    m_launcher.openAfterEarlier(request);
    started.push_back(request);
  }
  std::vector<qm::LaunchRequest> started;

private:
  qm::Launcher& m_launcher;
};

} // namespace

TSDIAppForm::TSDIAppForm(WindowServices services, QWidget* parent)
    : QMainWindow(parent), m_services(services),
      m_presets(services.files, qm::PresetPath(settingsFolder())),
      m_options(qm::optionsAtStart(services.exeFolder)) {
  setObjectName("SDIAppForm");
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
  m_convert->setMinimumHeight(m_convert->sizeHint().height() * 3 / 2);
  bottom->addWidget(below, 1);
  bottom->addWidget(m_convert, 0, Qt::AlignBottom);
  layout->addWidget(pages, 1);
  layout->addLayout(bottom);
  setCentralWidget(central);
  m_controls = buildPages(pages, below);

  statusBar()->setObjectName("StatusBar");
  statusBar()->setSizeGripEnabled(true);
  m_progress = new QProgressBar(statusBar());
  m_progress->setObjectName("ProgressBar_Run");
  m_progress->setFormat("Pair %v of %m");
  m_progress->setMaximumWidth(220);
  statusBar()->addPermanentWidget(m_progress);
  m_progress->hide();
  buildMenus();
  connect(m_convert, &QPushButton::clicked, this, &TSDIAppForm::M1Click);

  m_aboutBox = new TAboutBox(this);
  m_aboutBox->hide();
  m_runSummary = new TRunSummary(services.prompts, services.files.driveMap(), this);
  m_queuePanel = new TEncodeQueuePanel(
      [map = services.files.driveMap()](const std::string& path) { return map.toHost(path); },
      this);
  m_runSummary->hide();

  apply(m_options);
  connectHandlers();
  CheckBox_change_final_HVClick();
  CheckBox_ffmpeg_makeClick();
  CheckBox_VD_MakeJobsClick();
  RadioGroup_FrameRatesClick();
  RadioGroup_Import_OptionsClick();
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
  QAction* convert = menuAction(file, "M1", "Convert files", {}, QKeySequence("Ctrl+S"));
  m_showQueue = menuAction(file, "EncodeQueue1", "Encode &queue",
                           "Encode queue|Shows the window of the encode queue");
  QAction* loadLayout = menuAction(file, "LoadLayout1", "Load Layout", {});
  QAction* saveLayout = menuAction(file, "SaveLayout1", "Save Layout", {});
  file->addSeparator();
  QAction* exit = menuAction(file, "FileExit1", "E&xit", "Exit|Exit application");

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
  addActions({convert, m_cut, m_copy, m_paste});

  connect(convert, &QAction::triggered, this, &TSDIAppForm::M1Click);
  // Only a queue that was started has a window worth showing.
  connect(file, &QMenu::aboutToShow, this,
          [this] { m_showQueue->setEnabled(m_queuePanel->hasQueue()); });
  connect(m_showQueue, &QAction::triggered, this, &TSDIAppForm::EncodeQueue1Click);
  connect(loadLayout, &QAction::triggered, this, &TSDIAppForm::LoadLayout1Click);
  connect(saveLayout, &QAction::triggered, this, &TSDIAppForm::SaveLayout1Click);
  connect(exit, &QAction::triggered, this, &TSDIAppForm::FileExit1Execute);
  connect(about, &QAction::triggered, this, &TSDIAppForm::HelpAbout1Execute);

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
  connect(edit, &QMenu::aboutToShow, this, &TSDIAppForm::updateEditActions);
  connect(qApp, &QApplication::focusChanged, this, &TSDIAppForm::updateEditActions);
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
          &TSDIAppForm::updateEditActions);
  for (QLineEdit* e : findChildren<QLineEdit*>()) {
    connect(e, &QLineEdit::selectionChanged, this, &TSDIAppForm::updateEditActions);
  }
  updateEditActions();
}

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
  c.Edit_Prefix->installEventFilter(this);
  c.Edit_FR_Num->installEventFilter(this);
  c.Edit_FR_Den->installEventFilter(this);

  // The fill rule follows the user's choices only, not the list changes the commands make.
  connect(c.ComboBox_FF_codec, &QComboBox::activated, this, &TSDIAppForm::ComboBox_FF_codecChange);
  c.ComboBox_FF_codec->setCompleter(nullptr);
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
}

qm::ConversionOptions TSDIAppForm::options() const {
  return readControls(m_controls, m_options);
}

void TSDIAppForm::apply(const qm::ConversionOptions& options) {
  m_options = options;
  showControls(m_controls, options);
}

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

void TSDIAppForm::refreshPresetList() {
  const int selected = m_controls.ComboBox_FF_codec->currentIndex();
  const std::string name = selected >= 0 && selected < presetCount()
                               ? m_presetItems[static_cast<std::size_t>(selected)]
                               : std::string();
  std::vector<std::string> items = m_presets.names();
  int keep = -1;
  for (std::size_t i = 0; i < items.size() && !name.empty(); ++i) {
    if (items[i] == name) {
      keep = static_cast<int>(i);
      break;
    }
  }
  setPresetItems(items, keep);
}

bool TSDIAppForm::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) {
    FormActivate();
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
  m_activated = true;
  guarded([this] { setPresetItems(m_presets.names(), -1); });
  guarded([this] {
    qm::ConversionOptions loaded = options();
    const qm::SettingsContext context{m_services.exeFolder, presetCount()};
    const std::string path = qm::SettingsPath(settingsFolder());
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
    showMessages(messages);
  });
  // Apart, so that a preset file that cannot be read loses none of the loaded options, which
  // the save at close would otherwise replace with the defaults.
  ComboBox_FF_codecChange();
}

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

void TSDIAppForm::FormClose() {
  guarded([this] {
    qm::SaveSettings(m_services.files, qm::SettingsPath(settingsFolder()), options());
  });
}

void TSDIAppForm::FileExit1Execute() {
  close();
}

void TSDIAppForm::HelpAbout1Execute() {
  m_aboutShown = true;
  m_services.prompts.showModal(*m_aboutBox);
}

void TSDIAppForm::showProgress(int done, int total) {
  statusBar()->showMessage(QString("Converting: pair %1 of %2").arg(done).arg(total));
  m_progress->setRange(0, total);
  m_progress->setValue(done);
  m_progress->show();
  // Painted at once: the run holds the thread until it ends.
  statusBar()->repaint();
}

void TSDIAppForm::M1Click() {
  if (m_running) {
    return;
  }
  const qm::ConversionOptions options = this->options();
  const bool queued = options.CheckBox_Encode_Queue && m_services.jobStarter != nullptr;
  // One queue at a time: a second one would encode beside the first, over its files.
  if (queued && m_queuePanel->running()) {
    showMessage("The encode queue of the last run is still working. Wait for it, or cancel it "
                "in its window, before a run that encodes with the queue.");
    EncodeQueue1Click();
    return;
  }
  m_running = true;
  qm::RememberedFolders folders{options.PathLeft, options.PathRight, m_rightDialogFirstFile};
  qm::RunOutcome outcome;
  RunReport report;
  std::optional<std::string> failure;
  std::optional<StartRecorder> recorder;
  if (m_services.launcher != nullptr) {
    recorder.emplace(*m_services.launcher);
  }
  {
    // The file dialogs put the arrow back while they show.
    const OverrideCursor busy(Qt::WaitCursor);
    qm::RunServices services{m_services.dialogs, m_services.files, recorder ? &*recorder : nullptr,
                             [this, &report](int done, int total) {
                               report.pairsDone = done;
                               report.pairCount = total;
                               showProgress(done, total);
                             }};
    // The run must not write over the files the window keeps its settings and presets in.
    services.filesRead = {qm::SettingsPath(settingsFolder()), m_presets.path()};
    services.encodeQueue = queued;
    services.replaceOutputs = [this](const std::vector<std::string>& existing) {
      return m_services.prompts.ask(
          this, toQ(qm::existingOutputsMessage(existing) + " Replace what is there?"));
    };
    services.keepOutputsHint = "What was there is kept.";
    m_services.files.setWriteListener(
        [&report](const std::string& path) { report.written.push_back(path); });
    try {
      outcome = qm::runConversion(options, services, folders);
    } catch (const std::exception& error) {
      failure = error.what();
    }
    m_services.files.setWriteListener({});
    statusBar()->clearMessage();
    m_progress->hide();
  }
  // The remembered folders stay updated even when the run stopped after the selection.
  m_options.PathLeft = folders.PathLeft;
  m_options.PathRight = folders.PathRight;
  m_rightDialogFirstFile = folders.RightDialogFirstFile;
  m_running = false;
  if (outcome.end == qm::RunOutcome::End::MvcMissing) {
    failure = qm::mvcMissingMessage(outcome.missingFile);
  }
  if (failure) {
    showMessage(*failure);
  }
  showMessages(outcome.launchFailures);
  // A run that the user cancelled, or that a message ended before it wrote anything, needs no
  // summary: the message box said it all.
  const bool cancelled = !failure && outcome.end == qm::RunOutcome::End::Cancelled;
  if (cancelled || (failure && report.written.empty())) {
    return;
  }
  if (!failure) {
    report.pairCount = outcome.pairCount;
  }
  if (recorder) {
    report.started = recorder->started;
  }
  report.startFailures = outcome.launchFailures;
  report.stop = failure.value_or(std::string());
  m_runSummary->show(report);
  if (queued && !outcome.encodeJobs.empty()) {
    m_queuePanel->start(std::move(outcome.encodeJobs), outcome.encodeLocks, *m_services.jobStarter,
                        qm::encodeSlots(options));
    m_queuePanel->show();
  }
  m_services.prompts.showModal(*m_runSummary);
}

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
  const bool on = m_controls.CheckBox_change_final_HV->isChecked();
  m_controls.Edit_final_H->setEnabled(on);
  m_controls.Edit_final_V->setEnabled(on);
  m_controls.Edit_Blur->setEnabled(on);
}

void TSDIAppForm::CheckBox_ffmpeg_makeClick() {
  m_controls.CheckBox_Execute_ffmpeg->setEnabled(m_controls.CheckBox_ffmpeg_make->isChecked());
}

void TSDIAppForm::CheckBox_VD_MakeJobsClick() {
  const bool on = m_controls.CheckBox_VD_MakeJobs->isChecked();
  m_controls.CheckBox_Execute_VD->setEnabled(on);
  m_controls.CheckBox_2VD->setEnabled(on);
}

void TSDIAppForm::RadioGroup_FrameRatesClick() {
  const bool user = m_controls.RadioGroup_FrameRates->itemIndex() == 9;
  m_controls.Edit_FR_Num->setEnabled(user);
  m_controls.Edit_FR_Den->setEnabled(user);
}

void TSDIAppForm::RadioGroup_Import_OptionsClick() {
  const bool pictures = m_controls.RadioGroup_Import_Options->itemIndex() == 2;
  m_controls.Label_picture_FR->setVisible(pictures);
  m_controls.Edit_import_picture_FR->setVisible(pictures);
}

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

void TSDIAppForm::Edit_PrefixKeyUp() {
  m_options.FilePrefix = fromQ(m_controls.Edit_Prefix->text());
}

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
    const int cursor = box->lineEdit()->cursorPosition();
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(match);
    box->setEditText(text);
    box->lineEdit()->setCursorPosition(cursor);
  }
  ComboBox_FF_codecChange();
}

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
    const auto items = qm::saveNewPreset(m_presets, changed);
    setPresetItems(items, -1);
    apply(changed);
  });
}

void TSDIAppForm::Button_Delete_PresetClick() {
  guarded([this] {
    qm::ConversionOptions changed = options();
    const auto deletion = qm::deleteSelectedPreset(m_presets, changed, m_presetItems);
    setPresetItems(deletion.items, -1);
    if (deletion.shownText) {
      m_controls.ComboBox_FF_codec->setEditText(toQ(*deletion.shownText));
    }
    changed.ComboBox_FF_codec = -1;
    apply(changed);
  });
}

void TSDIAppForm::runPicker(qm::ToolPicker picker) {
  guarded([this, picker] {
    qm::ConversionOptions picked = options();
    if (qm::runToolPicker(picker, m_services.dialogs, picked, m_pickerFolders)) {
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

void TSDIAppForm::updateEditActions() {
  const auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  const bool inWindow = edit != nullptr && isAncestorOf(edit);
  const bool selection = inWindow && edit->hasSelectedText();
  m_cut->setEnabled(selection && !edit->isReadOnly());
  m_copy->setEnabled(selection);
  m_paste->setEnabled(inWindow && !edit->isReadOnly() &&
                      !QApplication::clipboard()->text().isEmpty());
}
