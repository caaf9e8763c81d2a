#include "workbench/MemoViewer.h"

#include "platform/ui/DBMemo.h"
#include "platform/ui/UiScale.h"

#include <QCloseEvent>
#include <QVBoxLayout>

TDBMemoFrm* DBMemoFrm = nullptr;

TDBMemoFrm::TDBMemoFrm(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("DBMemoFrm"));
    setWindowTitle(QStringLiteral("Memo Contents"));
    DBMemo1 = new TDBMemo(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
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
