#pragma once

#include <QDialog>

// The About box: the program's name, version, author line and a short description, closed by
// its OK button. Modal, centred on the screen and of fixed size.
class TAboutBox : public QDialog {
  Q_OBJECT

public:
  explicit TAboutBox(QWidget* parent = nullptr);

protected:
  void showEvent(QShowEvent* event) override;
};
