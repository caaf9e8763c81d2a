// A list of texts whose pick by the keyboard is reported like a click, as the desktop's list
// boxes report every change of the chosen item that the user makes.
#pragma once

#include <QListWidget>

#include <functional>

class TListBox : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;

    // The user moved the current item with a key.
    std::function<void()> OnKeyPick;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
