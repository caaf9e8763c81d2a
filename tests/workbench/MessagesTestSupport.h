// Shared by the messages window tests: search hits that count their freeing, the hit lines of a
// window, scripted dialogs for one test, and letting pending events run.
#pragma once

#include "platform/ui/Dialogs.h"
#include "workbench/MessagesWindow.h"

#include <QApplication>
#include <QStringList>

#include <initializer_list>
#include <memory>

namespace messagestest {

// A hit object that counts how often it was destroyed.
class TCountedHit : public TSearchHit {
public:
    TCountedHit(int& destroyed, int id) : FDestroyed(destroyed), Id(id) {}
    ~TCountedHit() override { ++FDestroyed; }
    int& FDestroyed;
    int Id;
};

inline TSearchResults Hits(int& destroyed, std::initializer_list<int> ids)
{
    TSearchResults results;
    for (int id : ids) {
        TSearchResult r;
        r.Line = QStringLiteral("hit %1").arg(id);
        // A negative id stands for a line without an object (a searcher's error line).
        if (id >= 0)
            r.Object = std::make_unique<TCountedHit>(destroyed, id);
        results.push_back(std::move(r));
    }
    return results;
}

inline int HitId(const TMessagesForm& form, int line)
{
    auto* hit = dynamic_cast<TCountedHit*>(form.FindMemo->Object(line));
    return hit ? hit->Id : -1;
}

inline QStringList FindLines(const TMessagesForm& form)
{
    QStringList lines;
    for (int i = 0; i < form.FindMemo->LineCount(); ++i)
        lines << form.FindMemo->Line(i);
    return lines;
}

inline void Settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

} // namespace messagestest
