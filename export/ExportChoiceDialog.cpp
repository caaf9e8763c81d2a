/*
 * Builds the export choice dialog and installs it, with the progress window factory, into the
 * export component. The constructor lays out a format combo box, an icon, a view/file radio pair
 * and OK/Cancel. Showing the dialog preselects ExportType and runs ExportTypeComboBoxChange, which
 * enables the radio buttons and sets the icon from the viewer answer for the current type. While
 * that answer is unknown, LookUpViewers asks the association service on a worker thread and reruns
 * ExportTypeComboBoxChange on the GUI thread after each answer. OK stores the chosen type;
 * ViewChosen follows the radio button last turned on.
 */
#include "export/ExportChoiceDialog.h"

#include "export/ExportTexts.h"
#include "export/ProgressForm.h"
#include "platform/Shell.h"
#include "platform/SysUtils.h"
#include "platform/ui/UiScale.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

#include <optional>
#include <vector>

using namespace EC_Strings;

QIcon ExportTypeIcon(TExportType type)
{
    // The desktop's clipboard tool has no icon file of its own here: the theme's paste icon.
    if (type == xClipboard)
        return QIcon::fromTheme(QStringLiteral("edit-paste"),
                                QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton));
    QString file;
    int index = 0;
    // The association fills file with an icon reference; index is filled as well but not read
    // here.
    FileAssociations().AssociatedIcon(ExportTypeExtensions[type], file, index);
    if (file.isEmpty())
        return {};
    // An existing path is loaded as an icon file; any other text is taken as an icon theme name.
    if (QFileInfo(file).isFile())
        return QIcon(file);
    return QIcon::fromTheme(file);
}

TExportChoiceForm::TExportChoiceForm(const QStringList& typeNames, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ExportChoiceForm"));
    setFixedSize(Scaled(400), Scaled(125));
    auto* layout = new QHBoxLayout(this);
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* group = new QGridLayout(GroupBox1);
    ExportTypeComboBox = new QComboBox(GroupBox1);
    ExportTypeComboBox->setObjectName(QStringLiteral("ExportTypeComboBox"));
    ExportTypeComboBox->setMaxVisibleItems(10);
    ExportTypeComboBox->addItems(typeNames);
    ViewRadioButton = new QRadioButton(GroupBox1);
    ViewRadioButton->setObjectName(QStringLiteral("ViewRadioButton"));
    ViewRadioButton->setChecked(true);
    FileRadioButton = new QRadioButton(GroupBox1);
    FileRadioButton->setObjectName(QStringLiteral("FileRadioButton"));
    Image1 = new QLabel(GroupBox1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(Scaled(32), Scaled(32));
    group->addWidget(ExportTypeComboBox, 0, 0, 1, 2);
    // The icon spans both grid rows in column 2, beside the combo box and the radio pair.
    group->addWidget(Image1, 0, 2, 2, 1, Qt::AlignCenter);
    group->addWidget(ViewRadioButton, 1, 0);
    group->addWidget(FileRadioButton, 1, 1);
    layout->addWidget(GroupBox1, 1);
    auto* buttons = new QVBoxLayout;
    OKBtn = new QPushButton(this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // FormCreate
    OKBtn->setText(rsOk);
    CancelBtn->setText(rsCancel);
    GroupBox1->setTitle(rsChooseFormat + QLatin1Char(' '));
    ViewRadioButton->setText(rsViewOnScreen);
    FileRadioButton->setText(rsExportToFile);
    // Matches ViewRadioButton being checked, since no toggled signal is connected yet at that
    // point.
    ViewChosen = true;
    // Without a format there is nothing to export.
    OKBtn->setEnabled(ExportTypeComboBox->count() > 0);

    connect(ExportTypeComboBox, &QComboBox::currentIndexChanged, this, [this] { ExportTypeComboBoxChange(); });
    for (QRadioButton* b : {ViewRadioButton, FileRadioButton})
        connect(b, &QRadioButton::toggled, this, [this, b](bool on) {
            if (on)
                ViewRadioButtonClick(b);
        });
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        // OKBtnClick runs before accept, so ExportType holds the chosen type when exec returns.
        OKBtnClick();
        accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    ExportTypeComboBox->setFocus();
}

void TExportChoiceForm::showEvent(QShowEvent* e)
{
    FormShow();
    QDialog::showEvent(e);
}

void TExportChoiceForm::FormShow()
{
    // An ItemCount of 0 or -1 (unknown) gives the title without a count.
    setWindowTitle(ItemCount <= 0 ? rsExportItems : Format(rsExportCountItems, {ItemCount}));
    const int i = ExportTypeComboBox->findText(ExportTypeNames[ExportType], Qt::MatchExactly);
    {
        // The signal is blocked so the index change does not run ExportTypeComboBoxChange; it runs
        // once below, also when the index did not change.
        const QSignalBlocker block(ExportTypeComboBox);
        // A preselected type that is not offered falls back to the first entry; an empty list
        // leaves no selection.
        ExportTypeComboBox->setCurrentIndex(i >= 0 ? i : (ExportTypeComboBox->count() > 0 ? 0 : -1));
    }
    ExportTypeComboBoxChange();
}

void TExportChoiceForm::ViewRadioButtonClick(QRadioButton* Sender)
{
    ViewChosen = Sender == ViewRadioButton;
}

void TExportChoiceForm::OKBtnClick()
{
    ExportType = TExportXComponent::ExportTypeFromName(ExportTypeComboBox->currentText());
}

void TExportChoiceForm::ExportTypeComboBoxChange()
{
    // No selection, as with an empty list: neither choice is offered.
    if (ExportTypeComboBox->currentIndex() < 0) {
        ViewRadioButton->setEnabled(false);
        FileRadioButton->setEnabled(false);
        Image1->clear();
        return;
    }
    const TExportType t = TExportXComponent::ExportTypeFromName(ExportTypeComboBox->currentText());
    // The clipboard has no file to save.
    FileRadioButton->setEnabled(t != xClipboard);
    Image1->clear();
    // The desktop's viewer lookup takes seconds: it runs beside the window, and until its answer
    // is in, both choices stay open as they are.
    const std::optional<bool> viewer = TExportXComponent::KnownViewerRegistered(t);
    if (!viewer) {
        // Until the answer is in, View is offered exactly when File is.
        ViewRadioButton->setEnabled(FileRadioButton->isEnabled());
        LookUpViewers();
        return;
    }
    // For example a DIF type whose class is the QuickTime one answers false, so View is disabled
    // and File gets checked.
    ViewRadioButton->setEnabled(*viewer && FileRadioButton->isEnabled());
    // For the clipboard both buttons are disabled, yet View is checked so ViewChosen stays true.
    if (ViewRadioButton->isEnabled() || t == xClipboard) {
        ViewRadioButton->setChecked(true);
        ViewRadioButtonClick(ViewRadioButton);
        const QIcon icon = ExportTypeIcon(t);
        if (!icon.isNull())
            Image1->setPixmap(icon.pixmap(Image1->size()));
    } else {
        FileRadioButton->setChecked(true);
        ViewRadioButtonClick(FileRadioButton);
    }
}

void TExportChoiceForm::LookUpViewers()
{
    // Only one lookup thread runs at a time; a change meanwhile is refreshed by that thread's
    // callbacks.
    if (FLookingUp)
        return;
    std::vector<TExportType> unknown;
    for (int i = 0; i < ExportTypeComboBox->count(); ++i) {
        const TExportType t = TExportXComponent::ExportTypeFromName(ExportTypeComboBox->itemText(i));
        // Every offered type still unknown is collected, not only the selected one, so a later
        // selection is answered already.
        if (!TExportXComponent::KnownViewerRegistered(t))
            unknown.push_back(t);
    }
    if (unknown.empty())
        return;
    FLookingUp = true;
    // Each answer is kept by the association service; the window only hears that one came in.
    // The thread outlives a closed dialog harmlessly: its pointer is checked in the GUI thread.
    QPointer<TExportChoiceForm> self(this);
    // The lambda holds a copy of the list and the guarded pointer, never a raw this.
    QThread* lookup = QThread::create([unknown, self] {
        for (TExportType t : unknown) {
            TExportXComponent::IsViewerRegistered(t);
            // The functor runs in qApp's thread, the GUI thread, so the widgets are only touched
            // there.
            QMetaObject::invokeMethod(qApp, [self] {
                if (self)
                    self->ExportTypeComboBoxChange();
            });
        }
        // Queued after the last refresh, so a new lookup cannot start while answers of this one
        // are still pending.
        QMetaObject::invokeMethod(qApp, [self] {
            if (self)
                self->FLookingUp = false;
        });
    });
    // The thread object frees itself once its function returns.
    connect(lookup, &QThread::finished, lookup, &QObject::deleteLater);
    lookup->start();
}

void UseExportWindows()
{
    SetExportChoiceDialog([](TExportXComponent*, TExportChoice& choice) {
        TExportChoiceForm form(choice.TypeNames, QApplication::activeWindow());
        form.ItemCount = choice.ItemCount;
        form.ExportType = choice.ExportType;
        // On cancel the choice is left untouched and the component treats the run as cancelled.
        if (form.exec() != QDialog::Accepted)
            return false;
        choice.ExportType = form.ExportType;
        choice.ViewChosen = form.ViewChosen;
        return true;
    });
    SetExportProgressFactory(CreateTProgressForm);
}
