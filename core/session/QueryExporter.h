// The in-query export directive: "query :>> @outfile=path @options" runs the query and writes
// its rows to a file as delimited text or as one INSERT statement per row, with an optional
// comment line whose variables are expanded.
#pragma once

#include "core/sql/LexicalScanner.h"
#include "core/util/VarParser.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TADOQuery;
class TDataSet;
class TQueryExporter;
class TRecordStore;
class TZMySqlQuery;

// Doubles backslashes and apostrophes and puts a backslash before double quotes (the table
// scripters' DEFAULT values).
QString EscapeQuotes(const QString& Value);

using TExporterNotifyEvent = std::function<void(TQueryExporter* Sender)>;
using TRecordExportedEvent = std::function<void(const QString& RowText, int Count)>;

class TQueryExporter {
public:
    explicit TQueryExporter(const QString& Statement);
    ~TQueryExporter();
    TQueryExporter(const TQueryExporter&) = delete;
    TQueryExporter& operator=(const TQueryExporter&) = delete;

    QString Separator;
    QChar OptionPrefix;
    QString OutFile;
    QString Query;
    bool QuoteAllFields = false;
    bool Overwrite = false;
    QString EncloseRight;
    QString Enclosure;
    bool QuoteNullDates = false;
    QString FieldDelimiter;
    QString RowDelimiter;
    QString FieldDelimiterText;
    QString RowDelimiterText;
    QString Comment;
    QString EncloseLeft;
    QStringList Status;
    QString Text;
    QString OptionsText;
    QChar QuoteChar;
    bool SingleQuotes = false;
    QString TableName;
    bool EnumColumnNames = false;
    bool CreateInserts = false;
    QStringList Usage;
    TExporterNotifyEvent OnQueryParsed;
    TExporterNotifyEvent OnExportCompleted;
    int RowCount = 0;
    int Tag = 0;
    QStringList BuiltInVariables;
    // Lines name=value, replaced in the comment after the built-in variables.
    QStringList UserVariables;
    std::unique_ptr<TVarParser> VarParser;
    bool CaseSensitiveVars = false;
    TRecordExportedEvent OnRecordExported;
    // How the connection the query runs on reads its literals and comments, so that the
    // directive is found where its server ends them; the standard's rules unless set.
    TLexicalRules LexicalRules;

    // Splits Text into the query and its options and fires OnQueryParsed.
    void ParseQuery();
    void SetADOQuery(TADOQuery* Query);
    void SetMySQLQuery(TZMySqlQuery* Query);
    // Runs the query on the source and writes the file; nothing without a source.
    void Execute();
    // The usage text; the list stays the exporter's.
    const QStringList& GetUsage();

    // The steps of ParseQuery, for the callers that need one alone.
    static QStringList SplitOptions(const QString& OptionsText, QChar OptionPrefix);
    // Delimiter names (\n \r \t cr lf) and decimal character codes.
    static QString DecodeDelimiter(const QString& Text);
    static void EnclosureHalves(const QString& Enclosure, QString& Left, QString& Right);
    // The name after the first whole-word FROM outside literals; empty when there is none.
    static QString GetTableName(const QString& Query);
    static QString EscapeControlChars(const QString& Value);
    void Validate();

private:
    void ReadOptions(const QStringList& pieces);
    void AddStatus(const QString& Message);
    void ExpandCommentVariables();
    void ExpandUserVariables();
    void VariableValue(const QString& Name, const QString& Args, QString& Value);
    QString BasicInfo() const;
    QString MySqlLoadStatement() const;
    // Comment := the comment with its load statement complete: the columns clause given and
    // the number of lines to skip counted.
    void SettleLoadComment(const QString& columns);
    // The one character that encloses values in a file made for the comment's load statement:
    // the enclosure when the server can read it as one, else the quote character.
    bool EnclosureLoads() const;
    QChar LoadEnclosure() const;
    // The server that will read an INSERT script reads backslashes as escapes (MySQL, MariaDB,
    // natively or through ODBC).
    bool TargetReadsBackslashes() const;
    // The server that will read an INSERT script is that one (its normalized DBMS name): SQL
    // Server writes binary values as 0x... and reads dates by the login's language, PostgreSQL
    // reads bytea as '\x...' and its non-finite numbers only as quoted texts, SQLite reads an
    // infinity only as a number past its range.
    bool TargetIs(QLatin1StringView dbms) const;
    QString QuoteTargetName(const QString& Name) const;
    // The two formats Execute chooses between, over whichever source was set; one writer body
    // serves both formats and both sources.
    void WriteDelimited();
    void WriteInserts();
    void WriteRows(bool inserts);
    TDataSet* Source() const;

    TADOQuery* FADOQuery = nullptr;
    TZMySqlQuery* FMySQLQuery = nullptr;
    bool FSourceIsADO = false;
    // The comment holds the load statement: the file is written so that it loads back.
    bool FForMySqlLoad = false;
    // The comment with the load statement's marks, before they are filled in.
    QString FLoadComment;
    // Written after the comment's line break, so that the comment ends on a row delimiter.
    QString FCommentTail;
};
