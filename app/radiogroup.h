#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

// A titled frame of radio buttons laid out in columns whose state is one item index, -1 when no
// item is selected: the radio-group control the window's options are made of.
class RadioGroup : public QGroupBox {
  Q_OBJECT

public:
  RadioGroup(const QString& caption, const QStringList& items, int columns,
             QWidget* parent = nullptr);

  QStringList items() const { return m_items; }
  int columns() const { return m_columns; }
  // The selected item, -1 when none is.
  int itemIndex() const;
  // Selects item `index`; an index outside the items selects none.
  void setItemIndex(int index);

signals:
  // Emitted on every change of the selection, by the user or by setItemIndex.
  void itemIndexChanged(int index);

private:
  QStringList m_items;
  int m_columns;
  QButtonGroup* m_buttons;
};
