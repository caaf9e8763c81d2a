#include "core/connect/SavedConnectionCombo.h"

#include "platform/IniFile.h"
#include "platform/ui/Dialogs.h"

#include <QFileInfo>
#include <QSignalBlocker>
#include <QStringList>

TTavloAliasCombo::TTavloAliasCombo(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::currentIndexChanged, this, [this](int) { SelectionChanged(); });
    const QSignalBlocker quiet(this);
    AddSections();
    addItem(NewItemString);
    setCurrentIndex(-1);
}

void TTavloAliasCombo::AddSections()
{
    if (ConfFile.isEmpty())
        return;
    TIniFile ini(ConfFile);
    if (!QFileInfo::exists(ini.FileName()))
        return;
    QStringList sections;
    ini.ReadSections(sections);
    addItems(sections);
}

void TTavloAliasCombo::RefreshItems()
{
    // Filling the list is no choice of the user's: no notifications.
    const QSignalBlocker quiet(this);
    const QString text = currentText();
    clear();
    AddSections();
    addItem(NewItemString);
    setCurrentIndex(-1);
    setEditText(text);
    // A file that is there but was not read (a FIFO, a device, a huge file) lists nothing; the
    // user hears why rather than finding the saved connections silently gone.
    if (!ConfFile.isEmpty()) {
        const QString error = TIniFile(ConfFile).ReadError();
        if (!error.isEmpty())
            Dialogs().MessageDlg(QStringLiteral("The saved connections could not be read: %1").arg(error), mtWarning,
                                 TMsgDlgButtons(mbOK));
    }
}

void TTavloAliasCombo::SelectionChanged()
{
    if (currentIndex() >= 0 && itemText(currentIndex()) == NewItemString && OnNew)
        OnNew(this);
    if (OnChange)
        OnChange(this);
}
