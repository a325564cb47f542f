#pragma once

#include "app/mainscreen.h"
#include "app/prompts.h"
#include "support/testsupport.h"

#include <QStringList>
#include <QTabWidget>

#include <memory>

// Answers the window's message boxes and modal dialogs without showing them, and records them.
class FakePrompts : public Prompts {
public:
  void showMessage(QWidget* parent, const QString& text) override;
  void showNotice(QWidget* parent, const QString& text) override;
  void showModal(QDialog& dialog) override;
  void openFolder(QWidget* parent, const QString& folder) override;
  // Records the question and answers `answer`.
  bool ask(QWidget* parent, const QString& text) override;

  QStringList messages;
  QStringList notices;
  QStringList questions;
  bool answer = false;
  QStringList modals;  // object names of the dialogs shown modally
  QStringList folders; // the folders shown in the file manager
};

// A main window over temporary drives, with fake dialogs, prompts and launcher. The program's
// folder is C:\prog; put its settings and preset files there before start().
class WindowFixture {
public:
  static constexpr const char* kExeFolder = "C:\\prog";
  static constexpr const char* kSettings = "C:\\prog\\quillmere.ini";
  static constexpr const char* kPresets = "C:\\prog\\quillmere.prs";

  WindowFixture();
  ~WindowFixture();

  // Creates and shows the window and waits for its first activation.
  void start();
  TSDIAppForm& window() { return *m_window; }

  // The control named `name`; fails the test when there is none.
  template <typename W = QWidget> W* find(const QString& name) const {
    W* widget = m_window->findChild<W*>(name);
    if (widget == nullptr) {
      qFatal("no control named %s", qPrintable(name));
    }
    return widget;
  }
  // Brings the page holding `widget` to the front, so that it can take clicks and the focus.
  void showPageOf(QWidget* widget) const;
  // Clicks the check box or button `name`, or item `item` of the radio group `name`.
  void click(const QString& name) const;
  void clickItem(const QString& name, int item) const;

  qm::test::TempDrives drives;
  qm::test::FakeDialogs dialogs;
  FakePrompts prompts;
  qm::test::RecordingLauncher launcher;
  qm::Launcher* launcherInUse = &launcher;   // the one the window gets at start()
  qm::JobStarter* jobStarterInUse = nullptr; // the encode queue's, at start()
  OffsetSearcher offsetSearcherInUse;        // null: the one that reads the clips
  std::string settingsFolder;                // empty: the program's folder
  std::string firstStartFolder;              // empty: none

private:
  std::unique_ptr<TSDIAppForm> m_window;
};
