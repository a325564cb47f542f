#include "app/prompts.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

void QtPrompts::showMessage(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok,
                  parent);
  box.exec();
}

void QtPrompts::showModal(QDialog& dialog) {
  dialog.exec();
}
