// Scans a text line by line for a search pattern and reports where each matching line's first
// match stands.
#pragma once

#include <QString>
#include <QStringList>

class TStreamScanner {
public:
    // Keeps a copy of Text with every lone LF made CR LF, so texts written with either line
    // break are cut, matched and counted alike. ResultList stays with the caller.
    TStreamScanner(const QString& Text, int ChunkSize, QStringList* ResultList, const QString& Pattern);

    // Adds "line:column:position" for every line with a match (line and column from 1; position
    // in the whole text from 1, each line break counting two characters); true when any was
    // added. Letters match without regard to case. Raises EPatternError for a pattern that does
    // not compile, before anything is added.
    bool Scan();

private:
    // The next line with its CR LF (a rest without one is a line too), reading the text ChunkSize
    // characters at a time until the accumulated characters hold a CR LF.
    QStringView ReadLine();

    QString FStream;
    qsizetype FPosition = 0;
    QStringList* ResultList;
    QString Pattern;
    int ChunkSize;
};
