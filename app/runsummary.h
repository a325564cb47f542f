#pragma once

#include "platform/drivemap.h"
#include "platform/launcher.h"

#include <QDialog>

#include <string>
#include <utility>
#include <vector>

class Prompts;
class QLabel;
class QPushButton;
class QTreeWidget;

// What one "Convert files" run did, as the window saw it.
struct RunReport {
  int pairCount = 0; // the pairs the run was to convert; 0 when it stopped before it said
  int pairsDone = 0;
  std::vector<std::string> written; // Windows paths, in the order written
  std::vector<qm::LaunchRequest> started;
  // The encodes handed to the encode queue: each script and its encoder ("ffmpeg").
  std::vector<std::pair<std::string, std::string>> queued;
  std::vector<std::string> startFailures;
  std::string stop; // the message that stopped the run; empty when it went to its end
  std::vector<std::string> warnings; // what the user should know although the run went on
};

// The box shown after a run: the pairs converted, the files written with their folders (a
// button opens the chosen file's folder in the desktop's file manager), what was started or queued
// and what ended the run, and later how each program started has ended.
class TRunSummary : public QDialog {
  Q_OBJECT

public:
  TRunSummary(Prompts& prompts, qm::DriveMap driveMap, QWidget* parent = nullptr);

  void show(const RunReport& report);
  // Adds how a program that the run started has ended, below what was started.
  void addEnded(const qm::ProgramEnd& end);
  // The host folder the "Open folder" button opens now: that of the selected file, else of the
  // first file written.
  QString folderToOpen() const;
  void Button_OpenFolderClick();

private:
  QString hostPath(const std::string& windowsPath) const;

  Prompts& m_prompts;
  qm::DriveMap m_driveMap;
  QLabel* m_headline = nullptr;
  QLabel* m_writtenCaption = nullptr;
  QTreeWidget* m_written = nullptr;
  QPushButton* m_openFolder = nullptr;
  QLabel* m_started = nullptr;
  QLabel* m_ended = nullptr;
  QLabel* m_stop = nullptr;
  QLabel* m_warnings = nullptr;
};
