// Search hits as the searchers deliver them and the messages window keeps them: a line of text
// and the object that tells the main window what to open on a double click.
#pragma once

#include <QString>

#include <memory>
#include <vector>

// The base of every hit object; a line owns its object.
class TSearchHit {
public:
    virtual ~TSearchHit() = default;
};

// One line of search results; the object may be null.
struct TSearchResult {
    QString Line;
    std::unique_ptr<TSearchHit> Object;
};
using TSearchResults = std::vector<TSearchResult>;
