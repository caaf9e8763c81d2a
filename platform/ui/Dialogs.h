// Every modal question and message of the system goes through one replaceable service, so that a
// headless test scripts the answers and reads the texts. Never call QMessageBox::exec directly.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <memory>

enum TMsgDlgType : std::uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : std::uint16_t {
    mbYes = 1 << 0,
    mbNo = 1 << 1,
    mbOK = 1 << 2,
    mbCancel = 1 << 3,
    mbAbort = 1 << 4,
    mbRetry = 1 << 5,
    mbIgnore = 1 << 6,
    mbAll = 1 << 7,
    mbNoToAll = 1 << 8,
    mbYesToAll = 1 << 9,
    mbHelp = 1 << 10,
};
using TMsgDlgButtons = std::uint16_t;

// Results of modal dialogs.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

class TDialogService {
public:
    virtual ~TDialogService() = default;
    // A message with an icon of its type and the given buttons; returns the button chosen.
    virtual int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
    // A plain message with one OK button.
    virtual void ShowMessage(const QString& text) = 0;
};

// The service in use: the Qt one unless a test or the start-up replaced it.
TDialogService& Dialogs();
// Installs a service (null restores the Qt one); returns the previous one.
std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> service);

// A service for tests: records every message and answers from a queue (default: the first button).
class TScriptedDialogs : public TDialogService {
public:
    struct Shown {
        QString Text;
        TMsgDlgType Type;
        TMsgDlgButtons Buttons;
    };
    std::deque<int> Answers;
    std::vector<Shown> Messages;

    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
    void ShowMessage(const QString& text) override;
    QStringList Texts() const;
};
