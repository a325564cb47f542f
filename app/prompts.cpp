#include "app/prompts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QMessageBox>
#include <QUrl>

void QtPrompts::showMessage(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok,
                  parent);
  box.exec();
}

void QtPrompts::showNotice(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Information, QApplication::applicationName(), text, QMessageBox::Ok,
                  parent);
  box.exec();
}

void QtPrompts::showModal(QDialog& dialog) {
  dialog.exec();
}

bool QtPrompts::ask(QWidget* parent, const QString& text) {
  return QMessageBox::question(parent, QApplication::applicationName(), text,
                               QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

void QtPrompts::openFolder(QWidget* parent, const QString& folder) {
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) {
    showMessage(parent, "The file manager could not be started for \"" + folder + "\".");
  }
}
