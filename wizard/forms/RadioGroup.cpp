/*
 * Wraps a QButtonGroup in a titled group box. Each radio button's list position is its id, so
 * selection is read, set and reported by that position.
 */
#include "wizard/forms/RadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent),
      group_(new QButtonGroup(this))
{
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        group_->addButton(button, i);
        layout->addWidget(button);
    }
    // idClicked fires only on operator clicks, so setItemIndex changes are not reported.
    connect(group_, &QButtonGroup::idClicked, this, &TRadioGroup::itemIndexChanged);
}

int TRadioGroup::itemIndex() const
{
    return group_->checkedId();
}

void TRadioGroup::setItemIndex(int index)
{
    // An index with no button, such as -1 or count(), is ignored.
    if (QAbstractButton* button = group_->button(index))
        button->setChecked(true);
}

QRadioButton* TRadioGroup::item(int index) const
{
    return qobject_cast<QRadioButton*>(group_->button(index));
}

int TRadioGroup::count() const
{
    return int(group_->buttons().size());
}
