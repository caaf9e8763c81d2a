#include "export/ProgressForm.h"

#include "platform/SysUtils.h"
#include "platform/ui/Application.h"
#include "platform/ui/UiScale.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>

// Shows a stay-on-top progress window. It shows either a bar with about 25 steps when the count is
// known, or a sunken label with elapsed time when it is not. The constructor chooses the mode, and
// StepProgress updates only every StepSize-th item and pumps events so the window repaints during
// the export.
TProgressForm::TProgressForm(const QString& caption, const QString& panelText, const QString& timeFormat, int count)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("ProgressForm"));
    setWindowTitle(caption);
    setFixedSize(Scaled(263), Scaled(32));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setGeometry(Scaled(8), Scaled(8), Scaled(249), Scaled(16));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    ExportPanel = new QLabel(panelText, this);
    ExportPanel->setObjectName(QStringLiteral("ExportPanel"));
    ExportPanel->setGeometry(Scaled(8), Scaled(4), Scaled(249), Scaled(21));
    ExportPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ExportPanel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ExportPanel->hide();
    StartTicks.start();
    CountMissing = count < 0;
    TimeFormat = timeFormat;
    // Integer division toward zero: a missing count steps at every item.
    StepSize = count / 25 + 1;
    if (CountMissing) {
        ProgressBar->hide();
        setFixedSize(Scaled(263), Scaled(57));
        ExportPanel->show();
    } else {
        ProgressBar->setMaximum(count / StepSize);
    }
}

void TProgressForm::Show()
{
    show();
}

void TProgressForm::Hide()
{
    hide();
}

void TProgressForm::StepProgress(int n)
{
    // A zero step would divide by zero in the modulo, so it is rejected first. Otherwise only
    // every StepSize-th item updates.
    if (StepSize <= 0 || n % StepSize != 0)
        return;
    if (CountMissing) {
        // The label is formatted with the item number and the seconds elapsed since construction.
        ExportPanel->setText(Format(TimeFormat, {n, double(StartTicks.elapsed()) / 1000.0}));
        TApplication::ProcessMessages();
        return;
    }
    TApplication::ProcessMessages();
    // The bar never goes past its maximum, however many steps arrive.
    ProgressBar->setValue(std::min(ProgressBar->value() + 1, ProgressBar->maximum()));
}

void TProgressForm::keyPressEvent(QKeyEvent* e)
{
    // The export goes on without the window.
    if (e->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QDialog::keyPressEvent(e);
}

std::unique_ptr<TExportProgress> CreateTProgressForm(const QString& caption, const QString& panelText,
                                                     const QString& timeFormat, int count)
{
    return std::make_unique<TProgressForm>(caption, panelText, timeFormat, count);
}
