// The splash window shown while tavlo creates its data module and windows.
#pragma once

#include <QWidget>

class QLabel;
class QFrame;

class TSplashForm : public QWidget {
    Q_OBJECT

public:
    explicit TSplashForm(QWidget* owner = nullptr);

    // Shows the text at once: the window repaints and pending events are delivered, so the line
    // is visible although the GUI thread is busy creating windows.
    void SetStatus(const QString& text);
    QString Status() const;

    QFrame* Panel1;
    QLabel* Image1;
    QLabel* Label2;
    QLabel* Label3;
    QFrame* Panel2;
    QLabel* Label1;

    // The product's web address behind Label3.
    static const QString ProductUrl;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
