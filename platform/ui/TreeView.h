// A tree of text nodes that asks before its selection moves, as the desktop's tree view does.
#pragma once

#include <QTreeWidget>

#include <functional>

class TTreeView : public QTreeWidget {
    Q_OBJECT

public:
    explicit TTreeView(QWidget* parent = nullptr);

    // Asked before the user or the program moves the selection to a node; false keeps it where it
    // is. A move that a removed node forces is not asked about.
    std::function<bool(QTreeWidgetItem* node)> OnChanging;
};
