// The program's about window: name, version, notice, web address and build date.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
    Q_OBJECT

public:
    // programFile: the program whose version and build date are shown (the running one by default).
    explicit TAboutBox(QWidget* parent = nullptr, const QString& programFile = QString());

    // The product's web page, which the address label opens.
    static const QString WebAddress;

    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* Notice;
    QLabel* Label1;
    QLabel* DateLabel;
    QPushButton* OKButton;

    void FormCreate(const QString& programFile);
    void Label1Click();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
};

extern TAboutBox* AboutBox;
