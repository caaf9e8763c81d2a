// The progress window of an export run: a bar that moves in 25 steps or so, or, when the source
// cannot count its items, a line with the items exported and the seconds taken. It offers no way
// to cancel; Esc only hides it.
#pragma once

#include "export/ExportComponent.h"

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;

class TProgressForm : public QDialog, public TExportProgress {
    Q_OBJECT

public:
    TProgressForm(const QString& caption, const QString& panelText, const QString& timeFormat, int count);

    QProgressBar* ProgressBar;
    QLabel* ExportPanel;
    QElapsedTimer StartTicks;
    int StepSize = 1;
    bool CountMissing = false;
    QString TimeFormat;

    void Show() override;
    void StepProgress(int n) override;
    void Hide() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// The export's progress window as the component's writers make it (count below 0: unknown).
std::unique_ptr<TExportProgress> CreateTProgressForm(const QString& caption, const QString& panelText,
                                                     const QString& timeFormat, int count);
