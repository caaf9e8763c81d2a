#include "workbench/MemoViewer.h"

#include "platform/ui/DBMemo.h"
#include "platform/ui/UiScale.h"

#include <QCloseEvent>
#include <QVBoxLayout>

TDBMemoFrm* DBMemoFrm = nullptr;

// A tool window of its owner stays above it without staying on top of every window: one that did
// covered the owner's questions, which could then not be answered.
TDBMemoFrm::TDBMemoFrm(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("DBMemoFrm"));
    setWindowTitle(QStringLiteral("Memo Contents"));
    DBMemo1 = new TDBMemo(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    // A result that cannot be written back shows its text read-only, and the caption says so.
    connect(DBMemo1, &TDBMemo::ReadOnlyChanged, this, [this](bool readOnly) {
        setWindowTitle(readOnly ? QStringLiteral("Memo Contents (read-only)") : QStringLiteral("Memo Contents"));
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DBMemo1);
    resize(Scaled(QSize(181, 200)));
    DBMemoFrm = this;
}

TDBMemoFrm::~TDBMemoFrm()
{
    if (DBMemoFrm == this)
        DBMemoFrm = nullptr;
}

void TDBMemoFrm::closeEvent(QCloseEvent* event)
{
    ClosedByUser = true;
    QWidget::closeEvent(event);
}
