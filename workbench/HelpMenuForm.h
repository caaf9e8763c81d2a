// "Edit Help Menu": the editor of the user's own Help menu items, each a caption and the command
// line that the item starts.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;

struct THelpCommand {
    QString MenuString;
    QString Command;
    friend bool operator==(const THelpCommand&, const THelpCommand&) = default;
};

class THelpMenuForm : public QDialog {
    Q_OBJECT

public:
    explicit THelpMenuForm(QWidget* parent = nullptr);

    // The entries: read when the dialog shows, replaced by the edited ones on "Done".
    QList<THelpCommand> HelpItems;

    QLabel* Label1;
    QListWidget* ListBox1;
    QLabel* Label2;
    QLineEdit* MenuStrEdit;
    QLabel* Label3;
    QLineEdit* CommandEdit;
    QToolButton* sbCommand;
    QLabel* Label4;
    QLineEdit* Edit2;
    QToolButton* sbHelpFile;
    QPushButton* AddHelpEntryBtn;
    QPushButton* RemoveHelpEntryBtn;
    QPushButton* EditHelpEntryBtn;
    QPushButton* ExitHelpConfigBtn;

    // The dialog's file filter.
    static const QString FileFilter;

    void FormShow();
    void AddHelpEntryBtnClick();
    void RemoveHelpEntryBtnClick();
    void EditHelpEntryBtnClick();
    void ExitHelpConfigBtnClick();
    void sbCommandClick();
    void sbHelpFileClick();
    // The entry that became selected fills the edits, which then edit it; none disables them.
    void ListBox1Select();

protected:
    void showEvent(QShowEvent* e) override;

private:
    QListWidgetItem* SelectedEntry() const;
    void SetEditorsEnabled(bool enabled);
    void MenuStrEditChange(const QString& text);
    void CommandEditChange(const QString& text);
    QString PickFile();
    // Set while the edits are filled from an entry, so that filling does not write back.
    bool FLoading = false;
};

extern THelpMenuForm* HelpMenuForm;
