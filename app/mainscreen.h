#pragma once

#include "analysis/preview.h"
#include "app/controls.h"
#include "app/offsetsearch.h"
#include "app/runsummary.h"
#include "batch/conversionbatch.h"
#include "model/conversionoptions.h"
#include "platform/dialogs.h"
#include "platform/hostfiles.h"
#include "platform/jobprocess.h"
#include "platform/launcher.h"
#include "settings/presetstore.h"
#include "settings/toolpickers.h"

#include <QMainWindow>

#include <optional>
#include <string>
#include <vector>

class Prompts;
class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class TAboutBox;
class TEncodeQueuePanel;
class THintLabel;
class TPreviewWindow;
class TRunSummary;

// What the window works with, handed in so that tests can put fakes in place.
struct WindowServices {
  qm::FileDialogs& dialogs;
  Prompts& prompts;
  qm::HostFiles& files;
  qm::Launcher* launcher = nullptr; // null: a run starts nothing
  std::string exeFolder;            // Windows folder of the executable, no trailing separator
  // Windows folder of the settings and preset files, no trailing separator; empty: exeFolder.
  std::string settingsFolder;
  // Windows folder the input dialogs start in when no settings file is there yet (the user's
  // videos or home folder); empty: the executable's folder.
  std::string firstStartFolder;
  // Starts the encode queue's programs; null: "Encode with the queue" starts nothing.
  qm::JobStarter* jobStarter = nullptr;
  // Searches the offset of two clips; null: the one that reads them.
  OffsetSearcher offsetSearcher = {};
};

// The main window: every option on its page, the menus, the status bar with the hints, and the
// handlers that bind the controls to the option record and the core's commands. An error from
// a command is shown in a message box and the window stays usable.
class TSDIAppForm : public QMainWindow {
  Q_OBJECT

public:
  explicit TSDIAppForm(WindowServices services, QWidget* parent = nullptr);
  ~TSDIAppForm() override;

  const Controls& controls() const { return m_controls; }
  // The option record as the window holds it now: the controls and the unit-level settings.
  qm::ConversionOptions options() const;
  TAboutBox& aboutBox() { return *m_aboutBox; }
  // The box that tells what the last run did.
  TRunSummary& runSummary() { return *m_runSummary; }
  // The encode queue's window.
  TEncodeQueuePanel& queuePanel() { return *m_queuePanel; }
  // The preview window.
  TPreviewWindow& previewWindow() { return *m_preview; }

  // First activation: opens the preset store, fills the preset list and loads the settings
  // file. A later activation after the About box refreshes only the preset list, keeping the
  // selected preset and the three preset boxes.
  void FormActivate();
  // Saves the settings file; an error is shown and the window closes all the same.
  void FormClose();
  void FileExit1Execute();
  void HelpAbout1Execute();
  // "Convert files".
  void M1Click();
  void EncodeQueue1Click();
  void LoadLayout1Click();
  void SaveLayout1Click();

  void CheckBox_change_final_HVClick();
  void CheckBox_ffmpeg_makeClick();
  void CheckBox_VD_MakeJobsClick();
  void RadioGroup_FrameRatesClick();
  void RadioGroup_Import_OptionsClick();
  void Edit_PrefixKeyUp();
  void Edit_User_FRKeyUp();
  void Edit_FR_DenKeyUp();

  void ComboBox_FF_codecChange();
  void Button_new_presetClick();
  void Button_Delete_PresetClick();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void Button_VDub_PluginClick();
  void Button_Deshaker_SettingsClick();
  // "Find": asks for the two clips of a pair, finds their offset and puts it in the box.
  void Button_Find_OffsetClick();
  // "Preview": asks for the clips of a pair (offering the one Find used last) and shows one
  // frame of it as the output will look.
  void PreviewClick();

protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void buildMenus();
  void connectHandlers();
  void apply(const qm::ConversionOptions& options);
  // Runs `command`; a UserError (or any other failure) is shown in a message box.
  template <typename Command> void guarded(Command&& command);
  void showMessage(const std::string& text);
  void showMessages(const std::vector<std::string>& texts);
  std::string settingsFolder() const;
  void showProgress(int done, int total);
  // Says, before Wine's first start in a new prefix, that making it takes a while.
  void announceWinePrefix();
  // What a run of `options` gives the conversion session: its progress goes to `report`.
  qm::RunServices runServices(const qm::ConversionOptions& options, RunReport& report);
  // Shows the outcome of a run (or `failure`, the message that stopped it) and hands its
  // encodes to the queue's window.
  void showRunOutcome(const qm::ConversionOptions& options, qm::RunOutcome& outcome,
                      RunReport report, std::optional<std::string> failure);
  int presetCount() const;
  // Replaces the preset list; selects item `selected`, or none while keeping the shown text.
  void setPresetItems(const std::vector<std::string>& items, int selected);
  void refreshPresetList();
  void presetTextEdited(const QString& text);
  void runPicker(qm::ToolPicker picker);
  void updateEditActions();
  // Asks for the clip (and with `withRight` the right clip) of a pair with the dialogs named
  // "OpenDialog_" + `use` + "_L" / "_R"; their host paths, nothing when a dialog was cancelled.
  std::optional<qm::analysis::PreviewPair> askPair(const std::string& use, bool withRight);
  // Why the Offset box's text of `options` is no offset, naming the box; nothing when it is one.
  static std::optional<std::string> offsetBoxError(const qm::ConversionOptions& options);
  // Applies the enabling and showing rules of the dependent controls and refreshes the lines
  // that say what the next Convert writes and which tools it hands the files to.
  void updateDependentControls();
  // Adds to the summary how each program the runs started has ended, once it has.
  void watchStarted();

  WindowServices m_services;
  qm::PresetStore m_presets;
  qm::ConversionOptions m_options;
  std::vector<std::string> m_presetItems;
  qm::PickerFolders m_pickerFolders;
  std::string m_rightDialogFirstFile;
  // The pair Find used last, which Preview offers, and the import option it was read with.
  std::optional<qm::analysis::PreviewPair> m_foundPair;
  int m_foundPairImport = -1;
  Controls m_controls;
  TAboutBox* m_aboutBox = nullptr;
  TRunSummary* m_runSummary = nullptr;
  TEncodeQueuePanel* m_queuePanel = nullptr;
  TPreviewWindow* m_preview = nullptr;
  QPushButton* m_convert = nullptr;
  QLabel* m_nextConvert = nullptr;
  QLabel* m_tools = nullptr;
  THintLabel* m_hint = nullptr;
  QProgressBar* m_progress = nullptr;
  QAction* m_showQueue = nullptr;
  QTimer* m_watchStarted = nullptr;
  QAction* m_cut = nullptr;
  QAction* m_copy = nullptr;
  QAction* m_paste = nullptr;
  bool m_activated = false;
  bool m_aboutShown = false;
  bool m_running = false;
};
