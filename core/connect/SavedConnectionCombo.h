// The drop-down of saved connections: the sections of the saved-connections file in file order,
// then the "<new...>" item that asks for a new connection.
#pragma once

#include <QComboBox>
#include <QString>

#include <functional>

class TTavloAliasCombo : public QComboBox {
    Q_OBJECT

public:
    using TNotifyEvent = std::function<void(QObject* sender)>;

    explicit TTavloAliasCombo(QWidget* parent = nullptr);

    QString ConfFile;
    QString NewItemString = QStringLiteral("<new...>");
    TNotifyEvent OnNew;
    TNotifyEvent OnChange;

    // Re-reads the sections of ConfFile; the typed text is kept and nothing is selected.
    void RefreshItems();
    // Adds the section names of ConfFile in file order (none when it is missing).
    void AddSections();
    // The change handler: OnNew first when "<new...>" was chosen, then OnChange.
    void SelectionChanged();
};
