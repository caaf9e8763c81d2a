// MySQL column types, value lists and the column and key records of the administration page's
// structure editor, with the column clauses its statements are made of. Pure text: nothing here
// talks to a server.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The type code of a MySQL column type (code 15 is not used).
enum TMySQLColType : std::uint8_t {
    mctTinyint = 0,
    mctSmallint = 1,
    mctInteger = 2,
    mctMediumint = 3,
    mctBigint = 4,
    mctDecimal = 5,
    mctNumeric = 6,
    mctFloat = 7,
    mctDouble = 8,
    mctReal = 9,
    mctTimestamp = 10,
    mctDate = 11,
    mctTime = 12,
    mctDatetime = 13,
    mctYear = 14,
    mctChar = 16,
    mctVarchar = 17,
    mctBlob = 18,
    mctText = 19,
    mctSet = 20,
    mctEnum = 21,
    mctNull = 22,
    // A name the table does not list ("Double Precision", "TinyText", "bit"): the column keeps
    // the name as it was typed.
    mctUnlisted = 23,
};

// The parts of a MySQL type text such as "int(11) unsigned".
struct MySQLColTypeLengthRec {
    QString TypeName;
    QString Length;
};

// The code of a type name: compared lower-cased with the names of the table ("int" is an integer,
// "float(4)" and "float(8)" are floats); then a name holding "char(" is a char and one holding
// "varchar(" a varchar. Any other name is mctUnlisted.
TMySQLColType GetMySQLColType(const QString& Name);
// The name text of a code; empty for codes the table does not name.
QString GetMySQLColTypeName(TMySQLColType Code);
// Every type but char and varchar.
bool MySQLTypeHasNoLength(TMySQLColType Code);
// Dates, times, char, varchar, text, set and enum.
bool MySQLTypeNeedsQuotes(TMySQLColType Code);
// The integer value of the text, or 0 when it is not an integer.
int SafeStrToInt(const QString& Text);

// Without "(" the whole text is the type name and the length "n/a"; with "(" and a later ")"
// the type name is the text before the first "(" and the length what lies between it and the
// last ")" (an enum's quoted value list); with "(" but no ")" both stay empty.
void SplitMySQLColType(const QString& TypeText, MySQLColTypeLengthRec& Rec);
// What a type text holds after its size: "unsigned", "unsigned zerofill", or nothing.
QString MySQLTypeAttributes(const QString& TypeText);
// A type as the editor shows it ("int unsigned") split into the name ("int") and the attributes
// ("unsigned"); the attributes are the trailing words signed, unsigned and zerofill.
void SplitTypeAttributes(const QString& TypeText, QString& Name, QString& Attributes);

// The values of an enum or set list, read as MySQL writes them ('a','it''s','a\\b') or, when the
// text does not start with a quote, as typed by the user: values separated by commas outside
// double quotes, trimmed, without quote characters (a,b or "a, b",c).
QStringList MySQLValueListItems(const QString& Text);
// The list in the form MySQL reads back unchanged: each value in single quotes with its quotes
// and backslashes doubled, joined by ",".
QString QuoteValueList(const QString& Text);

// One column as the structure editor edits it.
class TMysqlField {
public:
    int Position = 0;
    QString Name;
    TMySQLColType TypeCode = mctUnlisted;
    // The type's name as it was typed, for a code the table does not name.
    QString TypeName;
    int Length = 0;
    // The size of a type other than char and varchar ("10,2" of a decimal, "6" of a datetime):
    // kept, or the column would lose digits.
    QString Size;
    // "unsigned", "zerofill" after the size.
    QString Attributes;
    bool AllowNull = false;
    QString Key;
    QString Default;
    QString Extra;
    // The quoted value list of an enum or set column.
    QString Values;
    // For a changed column: the server's collation and comment of the column, kept so that the
    // change neither converts its text nor drops its comment.
    QString Collation;
    QString Comment;

    // The type's name: the table's for a listed code, else the name typed.
    QString TypeText() const;
    // The column definition of CREATE TABLE; Key is emptied first.
    void GetDefinition(QString& Text);
};

// "(" values ")" for enum and set, "(" length ")" for char and varchar, "(" size ")" for another
// type that has one, else a single blank.
QString GetMySQLColSizeText(const TMysqlField& Field);
// Empty without a default; else "Default " and the value written by the kind of its literal:
// numbers bare, strings and dates quoted and escaped, keywords and expressions as they are. The
// text '' is the empty string.
QString DefaultClause(const TMysqlField& Field);
// The column as ALTER TABLE ... ADD and CHANGE take it: quoted name, type, size, attributes, null,
// extra, PRIMARY KEY when the key is "pri", the default, then collation and comment when known.
QString MySQLColumnClause(const TMysqlField& Field);

// One key: unique or not, primary or not, its columns in key order.
class TMySQLIndex {
public:
    bool Unique = false;
    bool IsPrimary = false;
    QStringList Columns;
};
