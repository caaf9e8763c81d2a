// The statement splitter: reads a SQL text token by token and cuts it into statements at
// delimiter tokens ("GO", ";"), never inside a string literal or a comment.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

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

    QString FText;
    bool FHasText = false;
    QStringList FStatementDelimiters;
    QString FStringDelimiters;
    QString FSpecialCharacters;
    bool FRemoveStrDelimiter = false;
    bool FCountFromStatement = true;
    bool FIsEOFStmtDelimiter = false;

    // Scanner state.
    qsizetype FPos = 0;
    qsizetype FTokenStart = 0;
    qsizetype FTokenLength = 0;
    TParserTokenType FTokenType = ptString;
    bool FEof = false;
    int FWordCount = 0;
    bool FInComment = false;
    bool FLineComment = false;
    qsizetype FStatementStart = 0;

    // Per-character classes of the ASCII range, rebuilt when the settings change.
    std::uint8_t FClass[128] = {};
};
