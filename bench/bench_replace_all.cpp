// Replace All of the replace dialog, without the prompt, on a 10 MB script holding 10,000
// matches, in an editor set up as the query editors are (offscreen). Prints the time beside the
// anchor and the goal.
#include "platform/ui/SyntaxMemo.h"
#include "workbench/SearchDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int matches = 10000;
    constexpr qsizetype bytes = 10 * 1000 * 1000;
    // Lines of plain SQL with the searched name in every n-th one.
    const QString plain =
        QStringLiteral("select a.id, a.name, b.total from customers a join orders b on a.id = b.id;\n");
    const QString marked = QStringLiteral("update customer_ledger set total = total + 1 where id = 42;\n");
    const qsizetype lines = bytes / plain.size();
    const qsizetype every = lines / matches;
    QString text;
    text.reserve(bytes + 1000);
    for (qsizetype i = 0, found = 0; i < lines; ++i) {
        const bool mark = found < matches && i % every == 0;
        text += mark ? marked : plain;
        found += mark ? 1 : 0;
    }

    TSyntaxMemo memo;
    memo.UseQueryEditorSettings();
    memo.SetText(text);
    memo.resize(800, 600);
    memo.show();
    TEdReplDlg dialog;
    dialog.Execute(QString(), 0, nullptr, &memo);
    dialog.FindHistoryBox->setEditText(QStringLiteral("customer_ledger"));
    dialog.ReplHistoryBox->setEditText(QStringLiteral("ledger"));
    QElapsedTimer timer;
    timer.start();
    dialog.ReplaceAllButton->click();
    QCoreApplication::processEvents();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const qsizetype left = memo.Text().count(QStringLiteral("customer_ledger"));
    const qsizetype done = memo.Text().count(QStringLiteral("update ledger"));
    std::printf("Replace All, %lld replacements in %.1f MB: %.3f s (anchor: a search of the whole text per match, "
                "minutes; goal < 1 s)\n",
                static_cast<long long>(done), text.toUtf8().size() / 1e6, seconds);
    if (left != 0 || done != matches) {
        std::fprintf(stderr, "Replace All left %lld matches and made %lld replacements\n", static_cast<long long>(left),
                     static_cast<long long>(done));
        return 1;
    }
    return 0;
}
