#pragma once

#include <QString>

class QDialog;
class QWidget;

// The modal boxes the window shows and the hand-offs to the desktop, behind an interface so that
// tests answer them instead of a user.
class Prompts {
public:
  virtual ~Prompts() = default;
  // A message box headed by the application title, showing `text` with an OK button.
  virtual void showMessage(QWidget* parent, const QString& text) = 0;
  // The same for a notice, which tells the user what comes and is no error.
  virtual void showNotice(QWidget* parent, const QString& text) = 0;
  // Shows `dialog` modally; returns when it is closed.
  virtual void showModal(QDialog& dialog) = 0;
  // Shows the host folder `folder` in the desktop's file manager; a failure is reported in a
  // message box.
  virtual void openFolder(QWidget* parent, const QString& folder) = 0;
  // Asks the yes-or-no question `text`; true for yes.
  virtual bool ask(QWidget* parent, const QString& text) = 0;
};

// The real boxes.
class QtPrompts : public Prompts {
public:
  void showMessage(QWidget* parent, const QString& text) override;
  void showNotice(QWidget* parent, const QString& text) override;
  void showModal(QDialog& dialog) override;
  void openFolder(QWidget* parent, const QString& folder) override;
  bool ask(QWidget* parent, const QString& text) override;
};
