#include "windowfixture.h"

#include <QAbstractButton>
#include <QDialog>
#include <QRadioButton>
#include <QTest>

void FakePrompts::showMessage(QWidget*, const QString& text) {
  messages << text;
}

void FakePrompts::showNotice(QWidget*, const QString& text) {
  notices << text;
}

void FakePrompts::showModal(QDialog& dialog) {
  modals << dialog.objectName();
}

bool FakePrompts::ask(QWidget*, const QString& text) {
  questions << text;
  return answer;
}

void FakePrompts::openFolder(QWidget*, const QString& folder) {
  folders << folder;
}

namespace {

// A check box or radio button takes clicks on its indicator and caption only, which a wide
// layout cell may leave far from its centre.
QPoint onIndicator(const QWidget* button) {
  return {6, button->height() / 2};
}

} // namespace

WindowFixture::WindowFixture() {
  drives.makeFolder(kExeFolder);
}

WindowFixture::~WindowFixture() = default;

void WindowFixture::start() {
  m_window = std::make_unique<TSDIAppForm>(
      WindowServices{dialogs, prompts, drives.files(), launcherInUse, kExeFolder, settingsFolder,
                     firstStartFolder, jobStarterInUse, offsetSearcherInUse});
  m_window->show();
  if (!QTest::qWaitForWindowActive(m_window.get())) {
    qFatal("the window never became active");
  }
}

void WindowFixture::showPageOf(QWidget* widget) const {
  auto* pages = m_window->findChild<QTabWidget*>("PageControl1");
  for (int i = 0; i < pages->count(); ++i) {
    if (pages->widget(i)->isAncestorOf(widget)) {
      pages->setCurrentIndex(i);
    }
  }
  // Lets the page lay itself out, as it would before the user's next move.
  QCoreApplication::processEvents();
}

void WindowFixture::click(const QString& name) const {
  auto* button = find<QAbstractButton>(name);
  showPageOf(button);
  QTest::mouseClick(button, Qt::LeftButton, {}, onIndicator(button));
}

void WindowFixture::clickItem(const QString& name, int item) const {
  QWidget* group = find(name);
  showPageOf(group);
  const auto buttons = group->findChildren<QRadioButton*>();
  QTest::mouseClick(buttons.at(item), Qt::LeftButton, {}, onIndicator(buttons.at(item)));
}
