// The editor of the saved connections: pick a saved connection or type a new name, choose a
// connection type whose properties fill the grid, or take a connection string; password
// properties are masked while they are typed.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TStringGrid;
class TTavloAliasCombo;

// The real text behind a masked password cell.
class TSimpleStringClass {
public:
    QString Text;
};

class TNewConnectionForm : public QDialog {
    Q_OBJECT

public:
    explicit TNewConnectionForm(QWidget* parent = nullptr);
    ~TNewConnectionForm() override;

    TTavloAliasCombo* ConnectionCombo;
    QComboBox* ConnectionTypeCombo; // each type item carries its property names
    QPushButton* ADOConnStrButton;
    QLineEdit* ConnStrEdit;
    TStringGrid* ConnectionPropsGrid;
    QCheckBox* cbxMaskPassword;
    QPushButton* SaveButton;
    QPushButton* CancelButton;

    // Set by the connect dialog before every showing.
    QString ConfFile;
    QString DriversFile;

    // The holder of a masked value cell, null when it has none.
    TSimpleStringClass* Holder(int row) const;
    // Whether the value cell of the row is masked: a password row while "Mask Password" is ticked.
    bool IsMaskedRow(int row) const;
    // The real text of a password cell (its holder's, else the cell's), and setting it: the cell
    // shows one "#" per character; control characters are no part of a password typed here.
    QString MaskedText(int row) const;
    void SetMaskedText(int row, const QString& text);

    // ---- Event handlers ----
    void FormShow();
    void ConnectionComboChange();
    void ConnectionComboNew();
    void ConnectionTypeComboChange();
    void ADOConnStrButtonClick();
    // Column 0 cannot be selected; column 1 can, with editing on.
    bool ConnectionPropsGridSelectCell(int col, int row);
    void ConnectionPropsGridDrawCell(int col, int row);
    // Enter and Shift+Enter; true when the key was used. Characters reach the cells through
    // their editors; a masked cell's editor is a password editor showing "#".
    bool ConnectionPropsGridKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void cbxMaskPasswordClick();
    void SaveButtonClick();

    // ---- Working operations ----
    void ResetDialog();
    void InitPropertyGrid();
    void LoadConnectionTypes();
    bool SaveConnection();
    bool IsPasswordRow(int row) const;
    // The connection type's name shown ("None/ADO (Clear)" is the last item and carries nothing).
    static const QString ClearTypeItem;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Blanks every cell and frees the holders with them.
    void BlankGrid();
    void UpdateEditing(int col, int row);
    // After the rows changed their names: holders only on masked, non-empty password rows, and
    // every such row masked.
    void SyncMasking();
    // Ends an open cell editor, with or without taking its text.
    void FinishEditing(bool commit);

    std::map<int, std::unique_ptr<TSimpleStringClass>> FHolders; // by row, value column only
};

extern TNewConnectionForm* NewConnectionForm;
