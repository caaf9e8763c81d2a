// The remembered texts of the find and replace dialogs, kept from one run to the next in the
// file EdData.dat of the data folder.
#pragma once

#include <QString>
#include <QStringList>

// Bits of the search options as the dialogs store them.
enum TEdSearchOption : unsigned {
    soNoFindDialog = 8, // added to every search the dialogs run
    soMatchCase = 16,
    soRegEx = 32,
    soWholeWord = 64,
    soBackwards = 128,
};
using TEdSearchOptions = unsigned;

// The lines of EdData.dat with the two sections "[FindHistory]" and "[ReplaceHistory]", each a
// header, its entries newest first and one empty line; other lines are kept as they are.
class TEdPersistent {
public:
    static constexpr int HistoryLimit = 20;

    // fileName empty: EdData.dat in InstallDir (the working directory when none is set). Loads
    // the file when it exists, else writes the empty file (Open); raises Exception when that fails.
    explicit TEdPersistent(const QString& fileName = QString());
    // A store that has not touched its file yet: Open reads or creates it. A store whose Open
    // failed still keeps the texts in memory for the session.
    enum TDeferOpen { DeferOpen };
    TEdPersistent(const QString& fileName, TDeferOpen);
    void Open();

    QString FileName;
    // The entries of the section read last, valid until the next read.
    const QStringList& FindHistory();
    const QStringList& ReplaceHistory();
    // Rewrite the section from the first HistoryLimit items and write the file (Exception on failure).
    void SaveFindHistory(const QStringList& items);
    void SaveReplaceHistory(const QStringList& items);

    void SetSearchText(const QString& text) { SearchText = text; }
    void SetSearchOptions(TEdSearchOptions options) { SearchOptions = options; }
    TEdSearchOptions SearchOptions = 0;
    QString SearchText;

    // The lines as they stand (and as the file gets them, CR LF after each).
    const QStringList& Strings() const { return FLines; }
    void SetStrings(const QStringList& lines) { FLines = lines; }

    const QStringList& ReadSection(const QString& header, int limit);
    void WriteSection(const QString& header, const QStringList& items, int limit);
    void SaveStore();

private:
    QStringList FLines;
    QStringList SectionList;
};
