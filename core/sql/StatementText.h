// Statement clean-up and classification: the keyword lists, statement kinds and the clean-up
// routines for comments, a closing "go" and "use" statements.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <memory>

class TIniFile;
struct TLexicalRules;

// The kind of a statement.
enum TQueryType : std::uint8_t {
    qtQuery = 0,            // returns rows
    qtCommand = 1,          // changes something, returns no rows
    qtUnknown = 2,          // anything not recognised
    qtChangingDatabase = 3, // a "use" statement
    qtVarnholtCommand = 4,  // a command of the workbench itself
    qtExportQuery = 5,      // a statement with the export directive
};

// The keyword file and the first words of commands and of row-returning statements.
extern QString KeywordIniFileName;
extern QStringList CommandKeywords;
extern QStringList QueryKeywords;
extern std::unique_ptr<TIniFile> KeywordIniFile;

// Module start-up: reads the keyword lists of "tavlocq.ini" (the working directory first, else
// the system folder). Module shut-down frees them and clears the module's text state.
void InitOveltCommon();
void DoneOveltCommon();
// Why the keyword file read at start-up gave no lists (a special, oversized or damaged file),
// naming it; empty when it read or is not there.
QString KeywordFileProblem();

// The statement read with the rules of the connection it runs on.
TQueryType GetQueryType(const QString& statement, const TLexicalRules& rules);
// Where the export directive " :>>" starts (its blank): the first one outside literals, quoted
// and bracketed names and comments, as the rules read them; -1 when the statement has none.
qsizetype ExportDirectiveAt(QStringView statement, const TLexicalRules& rules);
QString QueryTypeName(TQueryType type);
// The text of each executable comment the server runs in place of the comment, and nothing of one
// it skips: what the server itself reads. The text as it is where the rules have none.
QString WithExecutableCommentsOpened(const QString& text, const TLexicalRules& rules);

// Removes block comments outside string literals, then one trailing ";" (followed only by line
// breaks). An unclosed block comment leaves the rest of the text, and its ";", as they are.
// The text is read with the rules of the server it goes to; keepExecutable keeps the comments
// that MySQL and MariaDB run as statement text (and the hints, which MySQL reads).
void StripBlockComments(QString& text, const TLexicalRules& rules, bool keepExecutable);
// Joins the lines, each ended by CR LF, without "#" comments (outside literals, as the rules
// read them; no comments at all where the rules know none), trimmed.
void StripHashComments(const QStringList& lines, QString& text, const TLexicalRules& rules);
// The text without a closing "go" that stands alone on the text's last line.
QString StripTrailingGo(const QString& text);
// The database named by a "use" statement, without quotes, brackets, ";" or blanks, read with the
// rules of the connection it runs on.
QString GetUseDatabaseName(const QString& statement, const TLexicalRules& rules);
