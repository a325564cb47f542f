#include "app/radiogroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, int columns,
                       QWidget* parent)
    : QGroupBox(caption, parent), m_items(items), m_columns(columns),
      m_buttons(new QButtonGroup(this)) {
  auto* layout = new QGridLayout(this);
  // Items run down the first column, then the next, as a radio group with columns fills them.
  const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], this);
    m_buttons->addButton(button, i);
    layout->addWidget(button, i % rows, i / rows);
  }
  connect(m_buttons, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    if (checked) {
      emit itemIndexChanged(id);
    }
  });
}

int RadioGroup::itemIndex() const {
  return m_buttons->checkedId();
}

void RadioGroup::setItemIndex(int index) {
  QAbstractButton* button = m_buttons->button(index);
  if (button == nullptr) {
    index = -1;
  }
  if (index == itemIndex()) {
    return;
  }
  if (button != nullptr) {
    button->setChecked(true);
    return;
  }
  // An exclusive group refuses to uncheck its last button, so lift the rule for a moment.
  m_buttons->setExclusive(false);
  m_buttons->checkedButton()->setChecked(false);
  m_buttons->setExclusive(true);
  emit itemIndexChanged(-1);
}
