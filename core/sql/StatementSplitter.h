// The statement splitter: reads a SQL text token by token and cuts it into statements at
// delimiter tokens ("GO", ";"), never inside a string literal or a comment.
#pragma once

#include "core/sql/LexicalScanner.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>

enum TParserTokenType : std::uint8_t {
    ptString,      // a string literal with its quotes and any characters glued in front (N'x')
    ptWord,        // any other run of characters
    ptCommentMark, // "/*", "--", "//" or "*/"
    ptSeparator,   // one of TAB, LF, CR, blank, comma
    ptSpecial,     // one special character
    ptDelimiter,   // a statement delimiter
    ptComment,     // the text of a comment between its markers
};

class TQueryParserComp : public QObject {
    Q_OBJECT

public:
    using TEndOfStatement = std::function<void(TQueryParserComp* Sender, QString SQLStatement)>;

    explicit TQueryParserComp(QObject* owner = nullptr);
    ~TQueryParserComp() override;

    const QString& TextToParse() const { return FText; }
    // An empty text is ignored: the previous text and position stay.
    void SetTextToParse(const QString& text);

    const QStringList& StatementDelimiters() const { return FStatementDelimiters; }
    void SetStatementDelimiters(const QStringList& delimiters);
    const QString& StringDelimiters() const { return FStringDelimiters; }
    // Raises "Illegal string delimiter." and keeps the old value on a clash.
    void SetStringDelimiters(const QString& delimiters);
    const QString& SpecialCharacters() const { return FSpecialCharacters; }
    // Raises "Illegal special character." and keeps the old value on a clash.
    void SetSpecialCharacters(const QString& characters);

    bool RemoveStrDelimiter() const { return FRemoveStrDelimiter; }
    void SetRemoveStrDelimiter(bool value) { FRemoveStrDelimiter = value; }
    bool CountFromStatement() const { return FCountFromStatement; }
    void SetCountFromStatement(bool value) { FCountFromStatement = value; }
    bool IsEOFStmtDelimiter() const { return FIsEOFStmtDelimiter; }
    void SetIsEOFStmtDelimiter(bool value) { FIsEOFStmtDelimiter = value; }

    // Lexical rules that differ between servers (LexicalScanner.h), all off at creation.
    const TLexicalRules& LexicalRules() const { return FRules; }
    void SetLexicalRules(const TLexicalRules& rules);
    // Inside a literal a backslash takes the next character with it, as MySQL reads 'don\'t';
    // inside a back-ticked name it is an ordinary character.
    bool BackslashEscapes() const { return FRules.BackslashEscapes; }
    void SetBackslashEscapes(bool value) { FRules.BackslashEscapes = value; }
    // "#" opens a comment to the end of its line (MySQL), except right behind a backslash.
    bool HashComments() const { return FRules.HashComments; }
    void SetHashComments(bool value);
    // "--" opens a comment only before a blank, a control character (tab, line break) or the end
    // of the text, so that MySQL's "1--1" stays an expression.
    bool DashCommentNeedsSpace() const { return FRules.DashCommentNeedsSpace; }
    void SetDashCommentNeedsSpace(bool value) { FRules.DashCommentNeedsSpace = value; }
    // "/*!" and "/*M!" open no comment: MySQL and MariaDB run what they hold as statement text,
    // so a literal in them is a literal and a ";" there ends the statement, as the mysql client
    // cuts it. Hints ("/*+") are comments.
    bool ExecutableComments() const { return FRules.ExecutableComments; }
    void SetExecutableComments(bool value) { FRules.ExecutableComments = value; }
    // "[" opens a name that runs to its "]", with "]]" inside it (SQL Server, Access) or not (SQLite).
    bool BracketIdentifiers() const { return FRules.BracketNames; }
    void SetBracketIdentifiers(bool value);

    // Fired once per statement, the statement trimmed of blanks and control characters.
    TEndOfStatement OnStatementDelimiter;

    // Resets the scanner and reads the first token.
    void First();
    // Reads the next token; does nothing at the end of the text.
    void Next();

    QString Token() const;
    TParserTokenType TokenType() const { return FTokenType; }
    bool Eof() const { return FEof; }
    int WordCount() const { return FWordCount; }

protected:
    // Forms the statement that ends at the current position and fires OnStatementDelimiter.
    virtual void DoStatementDelimiter();

private:
    void Reset();
    void RebuildClassTable();
    void ScanToken();
    void ScanComment();
    void ScanWordOrString();
    void TestDelimiter();
    bool AloneOnLine(qsizetype start, qsizetype end) const;
    bool IsOpenerAt(qsizetype i) const;
    bool IsHashCommentAt(qsizetype i) const;

    QString FText;
    bool FHasText = false;
    QStringList FStatementDelimiters;
    QString FStringDelimiters;
    QString FSpecialCharacters;
    bool FRemoveStrDelimiter = false;
    bool FCountFromStatement = true;
    bool FIsEOFStmtDelimiter = false;
    TLexicalRules FRules;

    // Scanner state.
    qsizetype FPos = 0;
    qsizetype FTokenStart = 0;
    qsizetype FTokenLength = 0;
    TParserTokenType FTokenType = ptString;
    bool FEof = false;
    int FWordCount = 0;
    bool FInComment = false;
    bool FLineComment = false;
    qsizetype FCommentClose = 0; // the "*/" that closes the open block comment, the text's end when none
    TExecutableState FExecutable;
    qsizetype FStatementStart = 0;

    // Per-character classes of the ASCII range, rebuilt when the settings change.
    std::uint8_t FClass[128] = {};
};

// Sets the splitter up as the workbench splits the texts it runs on a connection of the given
// kind: delimiters "GO" and ";", literals in ' and ", the special characters ":=(.)", the end of
// the text closing the last statement, and the literal, comment and name rules of the server
// behind the connection. dbmsName is the normalised DBMS name of an ODBC connection
// (TADOConnection::NormalizedDbmsName), which tells the server behind a standard connection.
// Returns the rules it set the parser up with.
TLexicalRules SetUpQueryParser(TQueryParserComp& parser, TServerKind kind, const QString& dbmsName = QString());
// The same with the rules of the connection (LexicalRulesOf with the server's version).
void SetUpQueryParser(TQueryParserComp& parser, const TLexicalRules& rules);

// Whether a piece of a script holds nothing but blanks, line breaks and other control characters
// and the comments that the server of these rules reads as comments: such a piece is no statement
// and is not sent. An unclosed block comment is left to the server to report.
bool HoldsOnlyComments(QStringView piece, const TLexicalRules& rules);
