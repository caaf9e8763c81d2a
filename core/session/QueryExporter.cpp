// The in-query export directive: parses "query :>> @options", runs the query on the data
// module's ADO or MySQL query and writes its rows as delimited text or INSERT statements.
#include "core/session/QueryExporter.h"

#include "core/session/QueryExporterValues.h"

#include "core/sql/Quoting.h"
#include "core/sql/StatementText.h"
#include "core/util/NumericText.h"
#include "platform/Locale.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"
#include "platform/Utf8Text.h"
#include "platform/data/ADODB.h"
#include "platform/data/ZMySql.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

namespace {

// Line break that joins the lines of $basic and the load statement and that always follows the
// header comment in the file, whatever the row delimiter is.
const QString kCrLf = QStringLiteral("\r\n");
// Stands for the line count of the comment until the comment is complete.
const QString kIgnoreLinesMark = QStringLiteral("\uE000ignore\uE000");
// Stands for the columns and conversions the load needs, known once the query has run.
const QString kLoadColumnsMark = QStringLiteral("\uE000columns\uE000");
// Rows are written in blocks of about this size rather than one by one.
constexpr qsizetype kWriteBlock = qsizetype(1) << 18;
// How often the window gets to handle its events while rows are written.
constexpr qint64 kPumpIntervalMs = 25;

// True only for a non-empty text whose every character passes IsDigitChar. An empty text gives
// false, so DecodeCharCodes and DecodeDelimiter hand it back unchanged.
bool AllDigits(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!IsDigitChar(c))
            return false;
    return true;
}

// The character of a decimal code; a code above 255 keeps its low 8 bits.
QChar CodeChar(QStringView digits)
{
    // The running value is masked to 16 bits on each step, so a long run of digits cannot
    // overflow. Only the low byte makes the character: "065" gives 'A', and "300" gives 300, whose
    // low byte 44 is ','.
    unsigned code = 0;
    for (QChar c : digits)
        code = (code * 10 + unsigned(c.unicode() - '0')) & 0xFFFFu;
    return QChar(char16_t(code & 0xFFu));
}

QString GroupsOfThree(QStringView digits)
{
    QString out;
    // Only full groups of three digits are read, and one or two trailing digits are dropped. For
    // example, "0650667" gives "AB".
    for (qsizetype i = 0; i + 3 <= digits.size(); i += 3)
        out += CodeChar(digits.mid(i, 3));
    return out;
}

// One side of an enclosure: digits are character codes.
QString DecodeCharCodes(const QString& s)
{
    // A text that is not all digits is kept as typed. One or two digits make one character ("9" is
    // a tab). A multiple of three makes one character per group.
    if (!AllDigits(s))
        return s;
    if (s.size() < 3)
        return QString(CodeChar(s));
    if (s.size() % 3 == 0)
        return GroupsOfThree(s);
    // A run of four, five, seven or more digits that is no multiple of three yields an empty text
    // for this side.
    return {};
}

// The value of the first synonym, in the given order, that a piece "name=value" gives a value.
QString OptionValue(const QStringList& pieces, std::initializer_list<const char*> names)
{
    // The synonyms are the outer loop, so an earlier synonym wins over a later one even when the
    // later one comes first in the options. The text before '=' must match a name exactly, with no
    // case difference, so "path =x" does not set path. A piece like "path=" with no value is
    // passed over.
    for (const char* name : names)
        for (const QString& piece : pieces) {
            const qsizetype eq = piece.indexOf(QLatin1Char('='));
            if (eq < 0 || QStringView(piece).left(eq).compare(QLatin1String(name), Qt::CaseInsensitive) != 0)
                continue;
            const QString value = piece.mid(eq + 1);
            if (!value.isEmpty())
                return value;
        }
    return {};
}

bool OptionFlag(const QStringList& pieces, std::initializer_list<const char*> names)
{
    // A flag is set only by a piece that is the name alone, with no case difference.
    // "overwrite=yes" does not set @overwrite.
    for (const char* name : names)
        for (const QString& piece : pieces)
            if (piece.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

bool IsWordChar(QChar c)
{
    // These characters make up words in GetTableName's search for FROM, so "from_date" or "$from"
    // is not taken for the keyword.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Behind a literal or quoted name that starts at i.
qsizetype SkipQuoted(QStringView t, qsizetype i)
{
    // Returns the index just past the closing quote. A backslash skips the next character, except
    // inside backtick names. A doubled quote stays inside the text. An unclosed quote runs to the
    // end of the text.
    const QChar q = t[i];
    for (++i; i < t.size(); ++i) {
        if (t[i] == QLatin1Char('\\') && q != QLatin1Char('`')) {
            ++i;
        } else if (t[i] == q) {
            if (i + 1 < t.size() && t[i + 1] == q)
                ++i;
            else
                return i + 1;
        }
    }
    return t.size();
}

// The pieces of text ended by terminator, as a reader finds them from the left; *endsOnOne tells
// whether the text's end is the end of one.
qsizetype TerminatedLines(const QString& text, const QString& terminator, bool* endsOnOne)
{
    // Counts occurrences of terminator that do not overlap, from the left. The text "a\r\nb\r\n"
    // with "\r\n" gives 2 and *endsOnOne true. An empty terminator counts none, and *endsOnOne is
    // then true only for an empty text.
    qsizetype count = 0, end = 0;
    for (qsizetype at = 0; !terminator.isEmpty() && (at = text.indexOf(terminator, at)) >= 0; ++count) {
        at += terminator.size();
        end = at;
    }
    *endsOnOne = end == text.size();
    return count;
}

// A MySQL string literal's contents for a text of the load statement.
QString MySqlLiteralText(const QString& s)
{
    // Backslash and quote are doubled. NUL becomes \0. Tab, LF and CR become \t, \n and \r through
    // EscapeControlChars, so a tab delimiter reads TERMINATED BY '\t'.
    QString out;
    for (QChar c : s) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\'': out += QLatin1String("''"); break;
        case 0: out += QLatin1String("\\0"); break;
        default: out += TQueryExporter::EscapeControlChars(QString(c));
        }
    }
    return out;
}

} // namespace

using namespace queryexportimpl;

// Backslashes are doubled first, so the backslashes added for double quotes are not doubled again.
// For example, a"b'c becomes a\"b''c.
QString EscapeQuotes(const QString& Value)
{
    QString s = Value;
    s.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    s.replace(QLatin1String("'"), QLatin1String("''"));
    s.replace(QLatin1String("\""), QLatin1String("\\\""));
    return s;
}

// ---------------------------------------------------------------------------------------------

TQueryExporter::TQueryExporter(const QString& Statement)
    : Separator(QStringLiteral(":>>")), OptionPrefix(QLatin1Char('@')), FieldDelimiter(QStringLiteral(",")),
      RowDelimiter(QStringLiteral("\n")), Text(Trim(Statement)), QuoteChar(QLatin1Char('"')),
      LexicalRules(LexicalRulesOf(skStandard))
{
}

TQueryExporter::~TQueryExporter() = default;

QStringList TQueryExporter::SplitOptions(const QString& OptionsText, QChar OptionPrefix)
{
    QStringList pieces;
    QString piece;
    auto endPiece = [&] {
        if (!piece.isEmpty())
            pieces << piece;
        piece.clear();
    };
    const qsizetype n = OptionsText.size();
    // The loop starts at index 1, so the first character of the text after the separator is never
    // looked at. A prefix ends the piece. "\@" puts a literal prefix into the piece. Any other
    // backslash is kept with its next character, so DecodeDelimiter still sees "\t". CR and LF are
    // dropped, so options may span lines, and empty pieces are dropped. For example, " @f=\t@e=\@"
    // gives "f=\t" and "e=@".
    for (qsizetype i = 1; i < n; ++i) {
        const QChar c = OptionsText[i];
        if (c == OptionPrefix) {
            endPiece();
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 < n && OptionsText[i + 1] == OptionPrefix) {
                piece += OptionPrefix;
            } else {
                piece += c;
                if (i + 1 < n)
                    piece += OptionsText[i + 1];
            }
            if (i + 1 < n)
                ++i;
        } else if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
            piece += c;
        }
    }
    endPiece();
    return pieces;
}

QString TQueryExporter::DecodeDelimiter(const QString& Text)
{
    QString s = Text;
    // The typed escapes become control characters before the digit check, so "\t" never reaches
    // the code path.
    s.replace(QLatin1String("\\n"), QStringLiteral("\n"));
    s.replace(QLatin1String("\\r"), QStringLiteral("\r"));
    s.replace(QLatin1String("\\t"), QStringLiteral("\t"));
    // These are replaced anywhere in the text and only in lower case: "crlf" gives "\r\n", while
    // "CR" stays as typed.
    s.replace(QLatin1String("cr"), QStringLiteral("\r"));
    s.replace(QLatin1String("lf"), QStringLiteral("\n"));
    if (!AllDigits(s))
        return s;
    // Unlike an enclosure, a run of digits that is no multiple of three is one code as a whole.
    // "44" gives ','; "013010" gives "\r\n" by groups.
    if (s.size() % 3 != 0)
        return QString(CodeChar(s));
    return GroupsOfThree(s);
}

void TQueryExporter::EnclosureHalves(const QString& Enclosure, QString& Left, QString& Right)
{
    // A single character, even a digit, is used on both sides as typed, so "9" encloses with the
    // digit 9.
    if (Enclosure.size() < 2) {
        Left = Right = Enclosure;
        return;
    }
    // An odd length is decoded whole for both sides, so "034" puts '"' on each side.
    if (Enclosure.size() % 2 == 1) {
        Left = Right = DecodeCharCodes(Enclosure);
        return;
    }
    // An even length splits in half: "[]" gives "[" and "]", and "040041" gives "(" and ")".
    const qsizetype half = Enclosure.size() / 2;
    Left = DecodeCharCodes(Enclosure.left(half));
    Right = DecodeCharCodes(Enclosure.mid(half));
}

QString TQueryExporter::GetTableName(const QString& Query)
{
    // The first pass finds the first word "from" outside quoted text. The second pass takes what
    // follows it up to a blank, comma, semicolon or parenthesis. Quoted and [bracketed] names are
    // taken whole, quotes included. "select 'from' x from db.t1, t2" gives "db.t1".
    const QStringView t(Query);
    qsizetype i = 0;
    qsizetype from = -1;
    while (i < t.size()) {
        const QChar c = t[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            i = SkipQuoted(t, i);
            continue;
        }
        if (IsWordChar(c)) {
            qsizetype e = i;
            while (e < t.size() && IsWordChar(t[e]))
                ++e;
            if (t.mid(i, e - i).compare(QLatin1String("from"), Qt::CaseInsensitive) == 0) {
                from = e;
                break;
            }
            i = e;
            continue;
        }
        ++i;
    }
    // With no FROM the name is empty. Validate stores it as TableName, and WriteRows then refuses
    // an INSERT script.
    if (from < 0)
        return {};
    i = from;
    while (i < t.size() && t[i].isSpace())
        ++i;
    const qsizetype start = i;
    while (i < t.size()) {
        const QChar c = t[i];
        if (c == QLatin1Char('`') || c == QLatin1Char('"')) {
            i = SkipQuoted(t, i);
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = t.indexOf(QLatin1Char(']'), i);
            i = close < 0 ? t.size() : close + 1;
        } else if (c.isSpace() || c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char('(') ||
                   c == QLatin1Char(')') || c.unicode() == 255) {
            break;
        } else {
            ++i;
        }
    }
    return t.mid(start, i - start).toString();
}

// Tab, LF and CR become the two-character escapes \t, \n and \r. Every other character is kept.
QString TQueryExporter::EscapeControlChars(const QString& Value)
{
    QString out;
    for (QChar c : Value) {
        switch (c.unicode()) {
        case '\t': out += QLatin1String("\\t"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

void TQueryExporter::ParseQuery()
{
    // Without a directive, Query and the options keep the values they had and none are read, but
    // OnQueryParsed still fires.
    OptionsText.clear();
    // The directive found as the statement's kind was decided: a ":>>" in a literal or a
    // comment belongs to the query.
    qsizetype at = Separator == QLatin1String(":>>") ? ExportDirectiveAt(Text, LexicalRules) : Text.indexOf(Separator);
    if (at >= 0 && Separator == QLatin1String(":>>"))
        ++at; // past its blank
    if (at >= 0) {
        Query = Text.left(at);
        // Read whole: a long comment or path must not lose its end, nor the options after it.
        OptionsText = Text.mid(at + Separator.size());
        // The pieces are trimmed only at their ends, so blanks inside an option name still count
        // when it is matched.
        QStringList pieces = SplitOptions(OptionsText, OptionPrefix);
        for (QString& piece : pieces)
            piece = Trim(piece);
        ReadOptions(pieces);
        // Decoding comes after ReadOptions has kept the typed forms in FieldDelimiterText and
        // RowDelimiterText, which $basic shows.
        FieldDelimiter = DecodeDelimiter(FieldDelimiter);
        RowDelimiter = DecodeDelimiter(RowDelimiter);
        EnclosureHalves(Enclosure, EncloseLeft, EncloseRight);
        // Validate must come before the comment is expanded: $basic lists the status lines it
        // adds, and GetTableName's result is needed by then.
        Validate();
        ExpandCommentVariables();
        // User variables come after the built-in ones, so this step sees whether $mysql-load left
        // its marks in the comment.
        ExpandUserVariables();
    }
    if (OnQueryParsed)
        OnQueryParsed(this);
}

void TQueryExporter::ReadOptions(const QStringList& pieces)
{
    // Every value is trimmed. An empty or absent delimiter falls back to "," and "\n".
    OutFile = Trim(OptionValue(pieces, {"filepath", "path", "outfile", "file"}));
    FieldDelimiter = Trim(
        OptionValue(pieces, {"fields terminated by", "field delimiter", "field delim", "fields delimited by", "f"}));
    if (FieldDelimiter.isEmpty())
        FieldDelimiter = QStringLiteral(",");
    FieldDelimiterText = FieldDelimiter;
    RowDelimiter =
        Trim(OptionValue(pieces, {"rows terminated by", "row delimiter", "row delim", "rows delimited by", "r"}));
    if (RowDelimiter.isEmpty())
        RowDelimiter = QStringLiteral("\n");
    RowDelimiterText = RowDelimiter;

    QuoteAllFields = OptionFlag(pieces, {"quote all fields", "quote fields", "q"});
    SingleQuotes = OptionFlag(pieces, {"single quotes", "use single quotes"});
    // QuoteChar is changed only to a single quote. Without the flag it keeps the value it already
    // had, which is '"' from the constructor.
    if (SingleQuotes)
        QuoteChar = QLatin1Char('\'');
    QuoteNullDates = OptionFlag(pieces, {"quote null dates"});
    Overwrite = OptionFlag(pieces, {"overwrite"});
    CreateInserts = OptionFlag(pieces, {"insert", "create insert", "create inserts", "iscript"});
    EnumColumnNames = OptionFlag(pieces, {"enum", "enum cols", "enum col names"});
    CaseSensitiveVars = OptionFlag(pieces, {"case sensitive vars", "vars case sensitive"});
    Enclosure = Trim(OptionValue(pieces, {"columns enclosed by", "columns enclosed with", "enclose columns by",
                                          "enclose columns with", "enclose by", "enclose with", "enclose", "e"}));

    Comment = Trim(OptionValue(pieces, {"comment"}));
    if (Comment.isEmpty())
        Comment = Trim(OptionValue(pieces, {"header comment"}));
    // The value was trimmed before these escapes turn into characters, so a typed "\n" at the end
    // survives as a line break. "\N" counts as well.
    Comment.replace(QLatin1String("\\n"), QStringLiteral("\n"), Qt::CaseInsensitive);
    Comment.replace(QLatin1String("\\r"), QStringLiteral("\r"), Qt::CaseInsensitive);
    Comment.replace(QLatin1String("\\t"), QStringLiteral("\t"), Qt::CaseInsensitive);

    const QString tag = OptionValue(pieces, {"tag"});
    Tag = 0;
    // Tag stays 0 unless the value passes IsNumericStr and StrToIntIfNumeric converts it.
    if (IsNumericStr(tag, false, false)) {
        try {
            Tag = StrToIntIfNumeric(tag);
        } catch (const EConvertError&) {
            // Beyond the integer range: no tag, as for any other text that is no number.
        }
    }
}

void TQueryExporter::AddStatus(const QString& Message)
{
    // Messages are numbered from 1 by their position, so the second one reads "2: ...".
    Status << QStringLiteral("%1: %2").arg(Status.size() + 1).arg(Message);
}

void TQueryExporter::Validate()
{
    // Neither warning stops the export, because WriteRows checks the file again. The directory is
    // taken from the last '/': "out/a.csv" gives "out", "/a.csv" gives "/", and a path with no '/'
    // gives an empty directory and a status line.
    TableName = GetTableName(Query);
    if (QuoteAllFields && !Trim(Enclosure).isEmpty())
        AddStatus(QStringLiteral("Fields will be Enclosed AND Quoted."));
    const qsizetype slash = OutFile.lastIndexOf(QLatin1Char('/'));
    const QString dir = slash < 0 ? QString() : slash == 0 ? QStringLiteral("/") : OutFile.left(slash);
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        AddStatus(QStringLiteral("Invalid Filename.  Directory does not exist."));
}

// ---------------------------------------------------------------------------------------------
// Comment variables

void TQueryExporter::ExpandCommentVariables()
{
    BuiltInVariables = QStringList{"$date",    "$today",   "$now",   "$datetime", "$time",
                                   "$getdate", "$gettime", "$query", "$basic",    "$mysql-load"};
    // The parser is given the names it should know and asks VariableValue for their values. Its
    // result replaces Comment, with the marks of $mysql-load still inside.
    VarParser = std::make_unique<TVarParser>(Comment);
    VarParser->KnownNames = BuiltInVariables;
    VarParser->OnValue = [this](const QString& Name, const QString& Args, QString& Value) {
        VariableValue(Name, Args, Value);
    };
    VarParser->Parse();
    Comment = VarParser->Result();
}

void TQueryExporter::VariableValue(const QString& Name, const QString& Args, QString& Value)
{
    // A name that matches no branch is written back as it stands. With case-sensitive vars,
    // "$Date" matches nothing.
    Value = Name;
    const QString name = CaseSensitiveVars ? Name : Name.toLower();
    const TFormatSettings settings = RegionalSettings();
    // The clock is read on each call, so two variables in one comment can differ by a moment.
    const TDateTime now = Now();
    if (name == QLatin1String("$date") || name == QLatin1String("$today")) {
        Value = FormatDateTime(settings.ShortDateFormat, now, settings);
    } else if (name == QLatin1String("$now") || name == QLatin1String("$datetime")) {
        Value = FormatDateTime(QStringLiteral("c"), now, settings);
    } else if (name == QLatin1String("$time")) {
        Value = FormatDateTime(QStringLiteral("hh:nn:ss am/pm"), now, settings);
    } else if (name == QLatin1String("$getdate") || name == QLatin1String("$gettime")) {
        const QString pattern = Trim(Args);
        // $getdate() with empty or blank arguments uses the "c" format, like $now.
        Value = FormatDateTime(pattern.isEmpty() ? QStringLiteral("c") : pattern, now, settings);
    } else if (name == QLatin1String("$query")) {
        Value = Query;
    } else if (name == QLatin1String("$basic")) {
        Value = BasicInfo();
    } else if (name == QLatin1String("$mysql-load")) {
        Value = MySqlLoadStatement();
    }
}

QString TQueryExporter::BasicInfo() const
{
    const TFormatSettings settings = RegionalSettings();
    const TDateTime now = Now();
    QString status;
    // Each status line ends with CRLF, so the Status line of the block runs over several lines.
    for (const QString& line : Status)
        status += line + kCrLf;
    const QStringList lines{
        QStringLiteral("--> Exported via Tavlo on %1 @ %2")
            .arg(FormatDateTime(QStringLiteral("dd-mmm-yyyy"), now, settings),
                 FormatDateTime(QStringLiteral("hh:nn:ss am/pm"), now, settings)),
        QStringLiteral("--> Query: %1 ").arg(Query),
        QStringLiteral("--> OutFile: %1 ").arg(OutFile),
        QStringLiteral("--> Enclosed By: %1 ").arg(Enclosure),
        QStringLiteral("--> Field Delim: %1 ").arg(FieldDelimiterText),
        QStringLiteral("--> Row Delim: %1 ").arg(RowDelimiterText),
        QStringLiteral("--> Status: %1 ").arg(status),
        QStringLiteral("-->"),
    };
    return lines.join(kCrLf);
}

bool TQueryExporter::EnclosureLoads() const
{
    // The server knows one enclosing character, the same on both sides.
    return !QuoteAllFields && EncloseLeft.size() == 1 && EncloseLeft == EncloseRight && EncloseLeft[0].unicode() < 128;
}

QChar TQueryExporter::LoadEnclosure() const
{
    // Without a usable enclosure, the statement encloses with QuoteChar, which is '"' or, with
    // single quotes, '\''.
    return EnclosureLoads() ? EncloseLeft[0] : QuoteChar;
}

QString TQueryExporter::MySqlLoadStatement() const
{
    // Every text goes in as a literal; values in the file carry no backslash escapes, and the
    // number of comment lines to skip is known once the whole comment is. The file is UTF-8,
    // which the server would otherwise read in the database's default character set.
    const QStringList lines{
        QStringLiteral("LOAD DATA LOCAL INFILE '%1' ").arg(MySqlLiteralText(OutFile)),
        QStringLiteral(" INTO TABLE %1 CHARACTER SET utf8mb4 ").arg(GetTableName(Query)),
        QStringLiteral("  FIELDS TERMINATED BY '%1' ").arg(MySqlLiteralText(FieldDelimiter)),
        QStringLiteral("  ENCLOSED BY '%1' ESCAPED BY '' ").arg(MySqlLiteralText(QString(LoadEnclosure()))),
        QStringLiteral("  LINES TERMINATED BY '%1' ").arg(MySqlLiteralText(RowDelimiter)),
        QStringLiteral("  IGNORE %1 LINES%2").arg(kIgnoreLinesMark, kLoadColumnsMark),
    };
    return lines.join(kCrLf);
}

void TQueryExporter::ExpandUserVariables()
{
    for (const QString& line : std::as_const(UserVariables)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line without '=' names a variable whose value is empty, so its uses are removed from
        // the comment.
        const QString name = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        if (name.isEmpty())
            continue;
        qsizetype from = 0;
        while (true) {
            // The name is searched without regard to case. For example, "$ver=2" turns "v$VER"
            // into "v2".
            const qsizetype at = Comment.indexOf(name, from, Qt::CaseInsensitive);
            if (at < 0)
                break;
            const qsizetype end = at + name.size();
            // A longer name ($version against $ver) is not this variable.
            if (end < Comment.size() && Comment[end].isLetterOrNumber()) {
                from = end;
                continue;
            }
            // A use preceded by '\' or '$' keeps the name as text and only loses that character:
            // "\$ver" becomes "$ver".
            if (at > 0 && (Comment[at - 1] == QLatin1Char('\\') || Comment[at - 1] == QLatin1Char('$'))) {
                Comment.remove(at - 1, 1);
                from = end - 1;
                continue;
            }
            Comment.replace(at, name.size(), value);
            // The search goes on past the inserted value, so a value that holds the name is not
            // expanded again.
            from = at + value.size();
        }
    }
    if (Comment.contains(kIgnoreLinesMark)) {
        // The comment is kept with its marks, since the load's column list is known only after the
        // query has run. It is settled now without columns.
        FForMySqlLoad = true;
        FLoadComment = Comment;
        SettleLoadComment(QString());
    }
}

void TQueryExporter::SettleLoadComment(const QString& columns)
{
    // The lines the load statement must skip, as the server counts them: pieces ended by the
    // row delimiter, found from the left. When the comment's own line break does not end on
    // one, a row delimiter follows it, so the first row is neither skipped nor joined to the
    // comment's tail. The count's own digits could hold the delimiter: settled in a few rounds.
    QString comment = FLoadComment;
    comment.replace(kLoadColumnsMark, columns);
    // The first guess is 1. Example: with "|" as row delimiter and a comment with no "|", the text
    // ends on CRLF, so one "|" goes into FCommentTail. The count is then 1, and the second round
    // confirms it.
    qsizetype lines = 1;
    QString done;
    // At most eight rounds are run. If the count never repeats, the last substituted text is used.
    for (int round = 0; round < 8; ++round) {
        done = comment;
        done.replace(kIgnoreLinesMark, QString::number(lines));
        const QString text = done + kCrLf;
        FCommentTail.clear();
        bool ends = false;
        qsizetype found = TerminatedLines(text, RowDelimiter, &ends);
        // At most three extra delimiters are added to make the text end on a full one.
        for (int more = 0; !ends && more < 3; ++more) {
            FCommentTail += RowDelimiter;
            found = TerminatedLines(text + FCommentTail, RowDelimiter, &ends);
        }
        if (found == lines)
            break;
        lines = found;
    }
    Comment = done;
}

// ---------------------------------------------------------------------------------------------
// Usage

const QStringList& TQueryExporter::GetUsage()
{
    // The text is rebuilt on each call with the current Separator. The reference stays valid only
    // until the next call.
    Usage.clear();
    Usage << QStringLiteral("** Varnholt Research Query Exporter **") << QString()
          << QStringLiteral("Usage: Query ") + Separator + QStringLiteral(" @outfile=path [options]") << QString()
          << QStringLiteral("Options") << QStringLiteral("-----------------")
          << QStringLiteral("@outfile=c:\\path\\to\\outfile.dat") << QStringLiteral("@field delim=xxx")
          << QStringLiteral("@row delim=xxx") << QStringLiteral("@quoted") << QStringLiteral("@use single quotes")
          << QStringLiteral("@columns enclosed by=xxx") << QStringLiteral("@comment=xxx")
          << QStringLiteral("@overwrite") << QStringLiteral("@create insert") << QStringLiteral("@enum col names")
          << QString() << QStringLiteral(">>Options with an \"=xxx\" must include an appropriate string.")
          << QStringLiteral(">>Options without the \"=xxx\" are on/off options that do not take values.") << QString()
          << QStringLiteral("Notes") << QStringLiteral("-----")
          << QStringLiteral("@outfile sets the path where the output will be written.")
          << QStringLiteral("If @overwrite is present, the output file will be overwritten if present.") << QString()
          << QStringLiteral("The @create insert option tells the exporter to create a text file of")
          << QStringLiteral("INSERT statements for the specified query.  Each insert statement will")
          << QStringLiteral("be delimited using the @row delim option.  @enum col names tels the")
          << QStringLiteral("exporter to enumerate each column (ie: insert into (enum1,enum2,etc)).") << QString()
          << QStringLiteral("@comment adds a comment to the beginning of the output file.  Text will")
          << QStringLiteral("be added as specified, no quotes necessary.")
          << QStringLiteral("The @comment line will expand the following variables:")
          << QStringLiteral("  $date     expands to current date")
          << QStringLiteral("  $datetime expands to current date + time")
          << QStringLiteral("  $getdate(format) expands to the specified date format")
          << QStringLiteral("  $basic expands to include basic information about the export job")
          << QStringLiteral("  $mysql-load expands to include an appropriate MySQL LOAD DATA INFILE statement")
          << QString() << QStringLiteral("  Common Date Formats:")
          << QStringLiteral("    m    = Display month number (1-12)")
          << QStringLiteral("    mm   = Display month number w/leading zero")
          << QStringLiteral("    mmm  = Display abbreviated month (Jan,Sep,Etc)")
          << QStringLiteral("    d    = Display day of month")
          << QStringLiteral("    dd   = Display day of month w/leading zero")
          << QStringLiteral("    ddd  = Display day of week abbreviated (Mon,Thu,Etc)")
          << QStringLiteral("    yy   = Display two-digit year") << QStringLiteral("    yyyy = Display four-digit year")
          << QStringLiteral("    h    = Displays the hour without a leading zero (0-23)")
          << QStringLiteral("    hh   = Displays the hour with a leading zero (00-23)")
          << QStringLiteral("    n    = Displays the minute without a leading zero (0-59)")
          << QStringLiteral("    nn   = Displays the minute with a leading zero (00-59)")
          << QStringLiteral("    s    = Displays the second without a leading zero (0-59)")
          << QStringLiteral("    ss   = Displays the second with a leading zero (00-59)") << QString()
          << QStringLiteral("Example") << QStringLiteral("-------")
          << QStringLiteral("  select * from mytable ") + Separator + QStringLiteral("@outfile=c:\\temp\\mytable.dat")
          << QStringLiteral("  @field delim=\\t @row delim=\\n @quoted @overwrite")
          << QStringLiteral("  @comment=Exported via Varnholt Research Exporter on $getdate(mmm dd, yyyy \\@ hh:nn:ss)")
          << QStringLiteral("  ") << QStringLiteral("  ");
    return Usage;
}

// ---------------------------------------------------------------------------------------------
// Writing

void TQueryExporter::SetADOQuery(TADOQuery* Query)
{
    // Only one source is held at a time. FSourceIsADO decides the source and the target dialect of
    // every later step.
    FADOQuery = Query;
    FMySQLQuery = nullptr;
    FSourceIsADO = true;
}

void TQueryExporter::SetMySQLQuery(TZMySqlQuery* Query)
{
    FMySQLQuery = Query;
    FADOQuery = nullptr;
    FSourceIsADO = false;
}

bool TQueryExporter::TargetReadsBackslashes() const
{
    // A MySQL query always counts here. An ADO query counts only when its connection reports
    // MYSQL. With an ADO source, FADOQuery must not be null.
    return !FSourceIsADO || FADOQuery->Connection()->NormalizedDbmsName() == QLatin1String("MYSQL");
}

bool TQueryExporter::TargetIs(QLatin1StringView dbms) const
{
    // This is always false for a MySQL source, so the target checks in WriteRows then fall back to
    // the backslash test.
    return FSourceIsADO && FADOQuery->Connection()->NormalizedDbmsName() == dbms;
}

QString TQueryExporter::QuoteTargetName(const QString& Name) const
{
    return FSourceIsADO ? FADOQuery->Connection()->QuoteIdentifier(Name) : QuoteIdentifier(Name, skMySQL);
}

TDataSet* TQueryExporter::Source() const
{
    // A null result makes Execute return without writing anything.
    return FSourceIsADO ? static_cast<TDataSet*>(FADOQuery) : static_cast<TDataSet*>(FMySQLQuery);
}

void TQueryExporter::Execute()
{
    if (!Source())
        return;
    if (CreateInserts)
        WriteInserts();
    else
        WriteDelimited();
}

void TQueryExporter::WriteDelimited()
{
    WriteRows(false);
}

void TQueryExporter::WriteInserts()
{
    WriteRows(true);
}

void TQueryExporter::WriteRows(bool inserts)
{
    // RowCount is reset first, so a refused or failed export reports 0 rows.
    RowCount = 0;
    // All three checks come before the query runs, so a refusal neither touches the file nor runs
    // the query.
    if (inserts && TableName.isEmpty())
        throw Exception(QStringLiteral("The INSERT script needs the table name that follows FROM in the query: "
                                       "nothing was written."));
    if (OutFile.isEmpty())
        throw Exception(QStringLiteral("No output file was given (@outfile=path): nothing was written."));
    if (QFileInfo::exists(OutFile) && !Overwrite)
        throw Exception(
            QStringLiteral("The file %1 exists and @overwrite was not given: nothing was written.").arg(OutFile));

    // The query runs before the file is touched, so a failing query leaves an old file as it was.
    TDataSet* source = Source();
    // The query is closed, and its SQL text is replaced by Query alone, without the directive.
    source->Close();
    if (FSourceIsADO) {
        FADOQuery->SQL().clear();
        FADOQuery->SQL() << Query;
    } else {
        FMySQLQuery->SetRequestLive(false);
        FMySQLQuery->SQL().clear();
        FMySQLQuery->SQL() << Query;
    }
    try {
        source->Open();
    } catch (const EConnectionLost&) {
        throw; // the caller says what the session lost with it
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Error executing export query.\n") + e.Message());
    }
    // The rows are read from the store in place: the data set's views are not moved row by row,
    // and a close while the window handles its events cannot take the rows away.
    const TRecordStorePtr store = source->StorePtr();
    if (!store)
        throw Exception(QStringLiteral("Error executing export query."));

    // The rows go to a file beside the target, which takes its place only when all are written.
    TAtomicFileWriter file;
    if (!file.Open(OutFile, ReplacedFileMode(OutFile)))
        throw Exception(QStringLiteral("The file %1 could not be created: %2").arg(OutFile, file.Error()));
    QByteArray block;
    // The extra room holds the row that pushes the block past kWriteBlock before the flush.
    block.reserve(kWriteBlock + 4096);
    auto flush = [&] {
        // A failed write throws before Commit, so the target is not replaced.
        if (!block.isEmpty() && !file.Write(block))
            throw Exception(QStringLiteral("The file %1 could not be written: %2").arg(OutFile, file.Error()));
        block.clear();
    };
    const std::vector<TColumnPlan> plan = PlanColumns(*store);
    const int n = store->ColumnCount();
    // A file for the load statement: a null is the bare word NULL, which the server reads as a
    // null beside an enclosure; an enclosure of one character encloses every value alone.
    // Bytes go as hexadecimal text and BIT values as numbers, which the statement converts as
    // it stores them: the load itself would store their texts' characters.
    const bool load = FForMySqlLoad && !inserts;
    // Bytes and BIT columns are loaded through user variables. For example, a BLOB third column
    // gets target @v3 and "name = UNHEX(@v3)".
    if (load) {
        QStringList targets, conversions;
        for (int i = 0; i < n; ++i) {
            const TColumnPlan& p = plan[static_cast<std::size_t>(i)];
            const QString name = QuoteIdentifier(store->ColumnAt(i).Name, skMySQL);
            const bool bytes = p.Kind == TValueKind::Bytes;
            const bool bit =
                !bytes && store->ColumnAt(i).TypeName.compare(QLatin1String("bit"), Qt::CaseInsensitive) == 0;
            if (!bytes && !bit) {
                targets << name;
                continue;
            }
            const QString variable = QStringLiteral("@v%1").arg(i + 1);
            targets << variable;
            conversions << QStringLiteral("%1 = %2").arg(name,
                                                         bytes ? QStringLiteral("UNHEX(%1)").arg(variable)
                                                               : QStringLiteral("CAST(%1 AS UNSIGNED)").arg(variable));
        }
        // The comment is settled again only when there are conversions, since this text can change
        // the number of lines to skip.
        if (!conversions.isEmpty())
            SettleLoadComment(QStringLiteral(" (%1) SET %2")
                                  .arg(targets.join(QLatin1Char(',')), conversions.join(QStringLiteral(", "))));
    }
    if (!Comment.isEmpty())
        block += (Comment + kCrLf + FCommentTail).toUtf8();

    const QByteArray delimiter = FieldDelimiter.toUtf8();
    const QByteArray rowDelimiter = RowDelimiter.toUtf8();
    const QByteArray left = EncloseLeft.toUtf8();
    const QByteArray right = EncloseRight.toUtf8();
    const char quote = QuoteChar.toLatin1();
    const bool mysql = TargetReadsBackslashes();
    const bool sqlServer = TargetIs(QLatin1StringView("MSSQL"));
    // SQL Server, PostgreSQL and SQLite are checked before the backslash test. A MySQL source, for
    // which TargetIs is always false, ends as MySql.
    const TTarget target = sqlServer                                   ? TTarget::SqlServer
                           : TargetIs(QLatin1StringView("POSTGRESQL")) ? TTarget::PostgreSql
                           : TargetIs(QLatin1StringView("SQLITE"))     ? TTarget::Sqlite
                           : mysql                                     ? TTarget::MySql
                                                                       : TTarget::Other;
    const char enclosure = LoadEnclosure().toLatin1();
    const bool ownEnclosure = load && EnclosureLoads();
    QByteArray head;
    if (inserts) {
        // TableName is written as found after FROM, quotes included. Only the enumerated column
        // names are quoted for the target.
        head = "insert into " + TableName.toUtf8();
        if (EnumColumnNames) {
            QStringList names;
            for (int i = 0; i < n; ++i)
                names << QuoteTargetName(store->ColumnAt(i).Name);
            head += " (" + names.join(QLatin1Char(',')).toUtf8() + ") VALUES (";
        } else {
            head += " VALUES (";
        }
    }

    QElapsedTimer pump;
    pump.start();
    QByteArray scratch;
    QString rowText;
    const qsizetype rows = store->RowCount();
    for (qsizetype row = 0; row < rows; ++row) {
        // rowStart marks where this row begins in the block, for the text handed to
        // OnRecordExported.
        const qsizetype rowStart = block.size();
        if (inserts)
            block += head;
        for (int i = 0; i < n; ++i) {
            const TColumnPlan& p = plan[static_cast<std::size_t>(i)];
            const bool null = store->IsNull(row, i);
            const TValueKind kind = ValueKindAt(*store, row, i, p);
            const bool quoted = QuotedValue(p, kind);
            QByteArrayView value;
            // A null leaves value empty. The branches below decide what a null writes.
            if (null) {
            } else if (load && p.Kind == TValueKind::Bytes) {
                scratch.truncate(0);
                AppendHex(scratch, store->BytesAt(row, i));
                value = scratch;
            } else {
                // value may point into scratch, so it is read before scratch is used again for the
                // next column.
                value = ValueText(*store, row, i, p, scratch);
            }
            if (inserts) {
                if (i > 0)
                    block += ',';
                if (null) {
                    block += "null";
                } else if (kind == TValueKind::Bytes) {
                    AppendBinaryLiteral(block, p.Mixed ? BlobTextBytes(value) : store->BytesAt(row, i), target);
                } else if (quoted) {
                    // The N prefix is added only for SQL Server, and not for dates.
                    if (sqlServer && !p.Date && (p.National || HasNonAscii(value)))
                        block += 'N';
                    block += '\'';
                    if (sqlServer && p.Date)
                        AppendSqlServerDate(block, value);
                    else
                        AppendLiteral(block, value, mysql);
                    block += '\'';
                } else if (const QByteArrayView special = SpecialNumber(value, target); !special.isEmpty()) {
                    AppendBytes(block, special);
                } else {
                    AppendBytes(block, value);
                }
                continue;
            }
            // For the load, a null is the bare word NULL, outside any enclosure.
            if (load && null) {
                block += "NULL";
            } else if (ownEnclosure) {
                block.append(enclosure);
                AppendDoubled(block, value, enclosure);
                block.append(enclosure);
            } else if (!QuoteAllFields && !quoted) {
                AppendBytes(block, left);
                AppendBytes(block, value);
                AppendBytes(block, right);
            } else if (QuoteAllFields || !(p.Date && null && !QuoteNullDates)) {
                block.append(quote);
                AppendBytes(block, left);
                AppendDoubled(block, value, quote);
                AppendBytes(block, right);
                block.append(quote);
            }
            // The field delimiter goes between fields, never after the last one.
            if (i < n - 1)
                AppendBytes(block, delimiter);
        }
        if (inserts)
            block += ')';
        // One text for every row's event: its buffer is used again.
        if (OnRecordExported)
            AssignUtf8(rowText, QByteArrayView(block).sliced(rowStart));
        // Every row, the last included, ends with the row delimiter.
        block += rowDelimiter;
        ++RowCount;
        if (block.size() >= kWriteBlock)
            flush();
        if (OnRecordExported)
            OnRecordExported(rowText, RowCount);
        if (pump.elapsed() >= kPumpIntervalMs) {
            // Events are handled at most about every 25 ms, so the window stays responsive during
            // a long export.
            QCoreApplication::processEvents();
            pump.restart();
        }
    }
    // The last partial block is written before Commit. OnExportCompleted fires only when the
    // commit succeeds.
    flush();
    if (!file.Commit())
        throw Exception(QStringLiteral("The file %1 could not be written: %2").arg(OutFile, file.Error()));
    if (OnExportCompleted)
        OnExportCompleted(this);
}
