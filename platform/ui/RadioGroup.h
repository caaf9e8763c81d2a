// A framed group of radio buttons chosen by index, as the settings page uses them.
#pragma once

#include <QGroupBox>
#include <QStringList>

#include <functional>

class QButtonGroup;

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);

    // -1 when no item is chosen.
    int ItemIndex() const;
    // Chooses the item (-1: none) and, when the choice changed, runs OnClick as a click would.
    void SetItemIndex(int index);
    int Count() const;

    // A choice changed, by the user or by SetItemIndex.
    std::function<void(TRadioGroup* sender)> OnClick;

private:
    QButtonGroup* FButtons;
};
