#include "app/about.h"

#include "app/programicon.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>

namespace {

QLabel* textLabel(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  return label;
}

} // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle("About");
  setModal(true);

  auto* panel = new QFrame(this);
  panel->setObjectName("Panel1");
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* picture = new QLabel(panel);
  picture->setObjectName("ProgramIcon");
  picture->setFixedSize(64, 64);
  picture->setPixmap(programPixmap(64));
  auto* comments = textLabel(
      panel, "Comments",
      "Stereoscopic converter for conversion between different stereoscopic formats and codecs. "
      "It exports avs files, but can automatically batch encode in conjunction with FFmpeg or "
      "VirtualDub. Use it at your own risk.");
  comments->setWordWrap(true);
  comments->setFixedWidth(300);

  auto* panelLayout = new QGridLayout(panel);
  panelLayout->addWidget(picture, 0, 0, 2, 1, Qt::AlignTop);
  panelLayout->addWidget(textLabel(panel, "ProductName", "Quillmere"), 0, 1);
  panelLayout->addWidget(textLabel(panel, "Version", "Version " QUILLMERE_VERSION), 1, 1);
  panelLayout->addWidget(textLabel(panel, "Copyright", "Quillmere developers"), 2, 0, 1, 2);
  auto* licence = textLabel(panel, "Licence",
                            "Licence: GPL-3.0-or-later (the GNU General Public License, version 3 "
                            "or any later version). It comes without any warranty.");
  licence->setWordWrap(true);
  licence->setFixedWidth(300);
  panelLayout->addWidget(licence, 3, 0, 1, 2);
  panelLayout->addWidget(comments, 4, 0, 1, 2);

  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("OKButton");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
  // A fixed border: the box takes its layout's size and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TAboutBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}
