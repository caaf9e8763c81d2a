// The option controls of the settings page that exist so far, in one column: the number edits of
// the run options here, the history options with the History page.
#include "platform/ui/UiScale.h"
#include "workbench/MainWindow.h"
#include "workbench/NumberEdit.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

QVBoxLayout* TOveltForm::SettingsPageLayout()
{
    if (auto* layout = qobject_cast<QVBoxLayout*>(SettingsTab->layout()))
        return layout;
    auto* layout = new QVBoxLayout(SettingsTab);
    layout->addStretch(1);
    return layout;
}

void TOveltForm::CreateNumberOptionControls()
{
    auto* group = new QGroupBox(QStringLiteral("Queries"), SettingsTab);
    group->setObjectName(QStringLiteral("QueryOptionsGroup"));
    auto* form = new QFormLayout(group);
    auto number = [&](TNumberEdit*& edit, const char* name, const QString& caption, int value, int& option) {
        edit = new TNumberEdit(group);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaximumWidth(Scaled(60));
        edit->SetValue(value);
        form->addRow(caption, edit);
        // The option follows every number typed, so a run started before the edit is left uses it.
        connect(edit, &QLineEdit::textChanged, this, [&option](const QString& text) {
            bool ok = false;
            const int n = text.toInt(&ok);
            if (ok && n >= 0 && !text.startsWith(QLatin1Char('+')))
                option = n;
        });
    };
    number(TimeoutEdit, "TimeoutEdit", QStringLiteral("Query Timeout (seconds):"), Options.CommandTimeout,
           Options.CommandTimeout);
    number(AutoSizeMaxEdit, "AutoSizeMaxEdit", QStringLiteral("Auto-Size Rows:"), Options.AutoSizeMax,
           Options.AutoSizeMax);
    SettingsPageLayout()->insertWidget(SettingsPageLayout()->count() - 1, group);
}
