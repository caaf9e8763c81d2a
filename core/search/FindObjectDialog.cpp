/*
 * Builds the tool window that asks what a column or procedure search looks for: an editable combo
 * of earlier texts, three option boxes and an OK/Cancel row. SetSearchKind switches the title and
 * the type-info box between the two searches. OK puts the trimmed text at the top of the combo's
 * list when it is new, then accepts; Cancel rejects. On every showing the text is focused and
 * selected, so typing replaces the last search.
 */
#include "core/search/FindObjectDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFindObjectForm* FindObjectForm = nullptr;

TFindObjectForm::TFindObjectForm(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("FindObjectForm"));
    setWindowTitle(QStringLiteral("Find Column"));
    auto* grid = new QGridLayout(this);
    Label1 = new QLabel(QStringLiteral("Find:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    FindCombo = new QComboBox(this);
    FindCombo->setObjectName(QStringLiteral("FindCombo"));
    FindCombo->setEditable(true);
    // The list is kept by OK alone, newest first.
    FindCombo->setInsertPolicy(QComboBox::NoInsert);
    FindCombo->setMinimumContentsLength(24);
    Label1->setBuddy(FindCombo);
    cbxSearchAll = new QCheckBox(QStringLiteral("Search All Databases"), this);
    cbxSearchAll->setObjectName(QStringLiteral("cbxSearchAll"));
    cbxExcludeSystem = new QCheckBox(QStringLiteral("Exclude System Objects"), this);
    cbxExcludeSystem->setObjectName(QStringLiteral("cbxExcludeSystem"));
    cbxExcludeSystem->setChecked(true);
    cbxIncludeColDef = new QCheckBox(QStringLiteral("Include Type Info"), this);
    cbxIncludeColDef->setObjectName(QStringLiteral("cbxIncludeColDef"));
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(FindCombo, 0, 1);
    grid->addWidget(cbxSearchAll, 1, 1);
    grid->addWidget(cbxExcludeSystem, 2, 1);
    grid->addWidget(cbxIncludeColDef, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    grid->addLayout(buttons, 4, 0, 1, 2);
    connect(Button1, &QPushButton::clicked, this, &TFindObjectForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFindObjectForm::SetSearchKind(int Kind)
{
    if (Kind == 0) {
        setWindowTitle(QStringLiteral("Find Column"));
        cbxIncludeColDef->setVisible(true);
    } else if (Kind == 1) {
        setWindowTitle(QStringLiteral("Find Procedure"));
        cbxIncludeColDef->setVisible(false);
    } else {
        return;
    }
    cbxSearchAll->setVisible(true);
    cbxExcludeSystem->setVisible(true);
}

void TFindObjectForm::Button1Click()
{
    const QString text = FindCombo->currentText().trimmed();
    // The lookup is exact and case-sensitive, so "ID" and "id" become separate entries. A text
    // already in the list keeps its place: searching "id" again leaves the order as it was.
    if (FindCombo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
        FindCombo->insertItem(0, text);
        FindCombo->setCurrentIndex(0);
    }
    // The dialog is accepted only after the trimmed text is in the combo's list.
    accept();
}

void TFindObjectForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // This runs after the base class has shown the dialog. Selecting the whole line lets a new
    // text replace the last one as soon as the user types.
    FindCombo->setFocus();
    FindCombo->lineEdit()->selectAll();
}
