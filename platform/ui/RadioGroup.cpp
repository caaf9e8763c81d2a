/*
 * Builds one radio button per item inside an exclusive QButtonGroup, each with its index as id,
 * and routes both user clicks and programmatic choices to OnClick.
 */
#include "platform/ui/RadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), FButtons(new QButtonGroup(this))
{
    auto* layout = new QVBoxLayout(this);
    for (qsizetype i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items.at(i), this);
        // Each button is named after the group's object name as it stands at this point, followed
        // by its index.
        button->setObjectName(QStringLiteral("%1Item%2").arg(objectName()).arg(i));
        FButtons->addButton(button, static_cast<int>(i));
        layout->addWidget(button);
    }
    connect(FButtons, &QButtonGroup::idClicked, this, [this](int) {
        if (OnClick)
            OnClick(this);
    });
}

int TRadioGroup::ItemIndex() const
{
    return FButtons->checkedId();
}

int TRadioGroup::Count() const
{
    return static_cast<int>(FButtons->buttons().size());
}

void TRadioGroup::SetItemIndex(int index)
{
    // Choosing the current item again changes nothing and runs no OnClick.
    if (index == ItemIndex())
        return;
    // An index without a button, such as -1, clears the choice instead of choosing.
    if (QAbstractButton* button = FButtons->button(index)) {
        button->setChecked(true);
    } else if (QAbstractButton* checked = FButtons->checkedButton()) {
        // An exclusive group never lets its last button go unless exclusiveness is off for it.
        FButtons->setExclusive(false);
        checked->setChecked(false);
        FButtons->setExclusive(true);
    }
    if (OnClick)
        OnClick(this);
}
