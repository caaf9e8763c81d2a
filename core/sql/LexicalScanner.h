// One reading of a SQL text's literals, quoted names and comments, with the rules of the server
// behind a connection. The splitter, the clean-up routines and the test for comment-only pieces
// all read a text through it, so that what one of them takes for a literal the others do too.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

enum TServerKind : std::uint8_t;

// How the SQL text of a connection kind is read, for the splitter and the editor's highlighting
// alike.
struct TLexicalRules {
    bool BacktickNames = false;         // `name` (MySQL, SQLite)
    bool BackslashEscapes = false;      // \' inside a string (MySQL)
    bool EscapeStrings = false;         // E'it\'s' takes backslash escapes (PostgreSQL)
    bool DollarQuotes = false;          // $$...$$ and $tag$...$tag$ (PostgreSQL)
    bool HashComments = false;          // # to the line end (MySQL)
    bool DashCommentNeedsSpace = false; // "--" opens a comment only before a space (MySQL)
    bool NestedComments = false;        // "/*" inside a block comment opens another (PostgreSQL, SQL Server)
    bool BracketNames = false;          // [name] (SQL Server, Access, SQLite)
    bool BracketEndsAtFirst = false;    // "]]" stands for no "]": [name] ends at its first "]" (SQLite)
    bool DoubleQuotedNames = false;     // "name" is a name, not a string (all but MySQL)
    bool ExecutableComments = false;    // /*! */ and /*M! */ are statement text (MySQL)
    // The server's version as a "/*!NNNNN" comment writes it (10.11.19 is 101119), 0 when not
    // known: the server reads a versioned executable comment for a later version as a comment.
    int ServerVersion = 0;
    bool MariaDB = false; // runs "/*M!", and leaves MySQL's own versions 5.7 to 9 alone
};

// The rules of a connection kind. dbmsName is the normalised DBMS name of an ODBC source
// ("MYSQL", "MSSQL", ...), serverVersion the server's version text ("10.11.6-MariaDB-...").
TLexicalRules LexicalRulesOf(TServerKind kind, const QString& dbmsName = QString(),
                             const QString& serverVersion = QString());

// What opens at a position outside literals and comments.
enum TLexicalOpening : std::uint8_t {
    loNone,
    loQuoted,            // a literal or a quoted name: ' " ` [ or $tag$ (as the rules read them)
    loLineComment,       // "--" or "#" to the end of the line
    loBlockComment,      // "/*" to "*/", optimizer hints "/*+" included
    loExecutable,        // "/*!" or "/*M!" that the server runs as statement text
    loSkippedExecutable, // the same for a version the server does not run: a comment to it
};

struct TLexicalOpener {
    TLexicalOpening Kind = loNone;
    qsizetype Length = 0; // of the opening marker
};

// What opens at i, the characters before i being statement text.
TLexicalOpener LexicalOpenerAt(QStringView t, qsizetype i, const TLexicalRules& rules);
// Index just behind the literal or quoted name whose opening character is at i: a doubled
// closing character stays inside, and in a MySQL string or a PostgreSQL E'...' string so does a
// character behind a backslash. One that is not closed before limit (-1: the end of the text)
// gives -1. t is the whole text: the characters before i tell an E'...' string.
qsizetype QuotedEnd(QStringView t, qsizetype i, const TLexicalRules& rules, qsizetype limit = -1);
// Index just behind the "*/" that closes the block comment opened at i, the comments nested in it
// closed first where the rules nest them; -1 when none does.
qsizetype BlockCommentEnd(QStringView t, qsizetype i, const TLexicalRules& rules);
// Index of the line break that ends the line holding i (or the end of the text).
qsizetype LineEndAt(QStringView t, qsizetype i);

// Reads a text piece by piece: statement text one character at a time, each literal, quoted
// name and comment whole. Inside an executable comment its text is statement text, read with
// the same rules; the "*/" that closes it is a piece of its own.
class TLexicalScanner {
public:
    enum TPiece : std::uint8_t {
        Code,            // one character of statement text
        Quoted,          // a literal or quoted name, to its close or the end of the text
        LineComment,     // from its marker to the line break
        BlockComment,    // from "/*" through "*/" or to the end of the text
        ExecutableOpen,  // "/*!", "/*M!" with its version digits
        ExecutableClose, // the "*/" that closes an executable comment
    };

    TLexicalScanner(QStringView text, const TLexicalRules& rules) : FText(text), FRules(rules) {}

    // Reads the next piece; false at the end of the text.
    bool Next();
    TPiece Piece() const { return FPiece; }
    qsizetype Start() const { return FStart; }
    qsizetype End() const { return FEnd; }
    QStringView Text() const { return FText.mid(FStart, FEnd - FStart); }
    // The piece runs to the end of the text without its closing quote or "*/".
    bool Unclosed() const { return FUnclosed; }
    // Inside an executable comment (the piece read last belongs to it).
    bool InExecutable() const { return FInExecutable; }

private:
    QStringView FText;
    TLexicalRules FRules;
    qsizetype FPos = 0;
    qsizetype FStart = 0;
    qsizetype FEnd = 0;
    TPiece FPiece = Code;
    bool FUnclosed = false;
    bool FInExecutable = false;
    qsizetype FSkipLimit = -1; // the "*/" that ends a skipped executable comment
};

// The executable comment state that a reader carries across pieces of text: where the "*/" of a
// skipped comment stands, whose literals must close before it.
struct TExecutableState {
    bool Inside = false;
    qsizetype SkipLimit = -1;
    // Enters the comment whose opener is at i; returns the index behind the opener.
    qsizetype Enter(QStringView t, qsizetype i, const TLexicalOpener& opener);
    // Whether the "*/" at i closes the comment.
    bool ClosesAt(QStringView t, qsizetype i) const;
};
