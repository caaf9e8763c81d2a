#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QMessageBox>

#include <mutex>

namespace {

struct ButtonMap {
    TMsgDlgBtn Button;
    QMessageBox::StandardButton Qt;
    TModalResult Result;
};
const ButtonMap kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},          {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},             {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},    {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore}, {mbAll, QMessageBox::YesAll, mrAll},
    {mbNoToAll, QMessageBox::NoToAll, mrNoToAll}, {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
    {mbHelp, QMessageBox::Help, mrNone},
};

int FirstButtonResult(TMsgDlgButtons buttons)
{
    for (const ButtonMap& b : kButtons)
        if (buttons & b.Button)
            return b.Result;
    return mrOk;
}

class QtDialogs : public TDialogService {
public:
    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override
    {
        static const QMessageBox::Icon icons[] = {QMessageBox::Warning, QMessageBox::Critical,
                                                  QMessageBox::Information, QMessageBox::Question,
                                                  QMessageBox::NoIcon};
        static const char* const captions[] = {"Warning", "Error", "Information", "Confirm", ""};
        const QString caption = type == mtCustom ? QApplication::applicationName() : QString::fromLatin1(captions[type]);
        QMessageBox box(icons[type], caption, text, QMessageBox::NoButton, QApplication::activeWindow());
        for (const ButtonMap& b : kButtons)
            if (buttons & b.Button)
                box.addButton(b.Qt);
        box.exec();
        const auto clicked = box.standardButton(box.clickedButton());
        for (const ButtonMap& b : kButtons)
            if (b.Qt == clicked)
                return b.Result;
        return mrCancel;
    }

    void ShowMessage(const QString& text) override
    {
        QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok,
                        QApplication::activeWindow());
        box.exec();
    }
};

std::mutex gMutex;
std::unique_ptr<TDialogService> gService;

} // namespace

TDialogService& Dialogs()
{
    std::lock_guard lock(gMutex);
    if (!gService)
        gService = std::make_unique<QtDialogs>();
    return *gService;
}

std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> service)
{
    std::lock_guard lock(gMutex);
    std::unique_ptr<TDialogService> old = std::move(gService);
    gService = std::move(service);
    return old;
}

int TScriptedDialogs::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    Messages.push_back({text, type, buttons});
    if (Answers.empty())
        return FirstButtonResult(buttons);
    const int answer = Answers.front();
    Answers.pop_front();
    return answer;
}

void TScriptedDialogs::ShowMessage(const QString& text)
{
    Messages.push_back({text, mtCustom, mbOK});
}

QStringList TScriptedDialogs::Texts() const
{
    QStringList texts;
    for (const Shown& m : Messages)
        texts << m.Text;
    return texts;
}
