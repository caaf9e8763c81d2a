// The SQL templates as texts: every template per connection kind with names that need quoting
// (blanks, reserved words, each kind's own quote characters inside), the commands that have
// nothing to write, the placeholders' quote character and the procedure scripts.
#include "workbench/SqlTemplates.h"

#include "core/catalog/ColumnDescriptions.h"
#include "core/session/ServerKind.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <initializer_list>

namespace {

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

TSimpleFieldDef Def(const char* name, TFieldType type, int size = 0, const char* typeName = "")
{
    TSimpleFieldDef def;
    def.Name = S(name);
    def.FieldType = type;
    def.Size = size;
    def.TypeName = S(typeName);
    return def;
}

// The columns of the table cases: a plain name, a reserved word, a blank, and every kind's quote
// characters inside one name.
const TSimpleFieldDef Columns[] = {
    Def("id", ftInteger),
    Def("order", ftString),
    Def("first name", ftDateTime),
    Def("q\"]`x", ftFloat),
};

// Builds the template fields over all four Columns, with every entry unselected and then the given
// indexes selected. Each index must lie in 0..3, because operator[] does no range check. ItemIndex
// is the current item, and -1 means there is none.
TTemplateFields Fields(std::initializer_list<int> selected, int itemIndex = -1)
{
    TTemplateFields fields;
    for (const TSimpleFieldDef& def : Columns)
        fields.Items.push_back({def.Name, &def, false});
    for (int i : selected)
        fields.Items[static_cast<std::size_t>(i)].Selected = true;
    fields.ItemIndex = itemIndex;
    return fields;
}

// How one kind spells the names of the cases.
struct TKindSpelling {
    const char* Label;
    TServerKind Kind;
    // The quote string used for skStandard; it stays empty for the kinds that have their own
    // quoting.
    const char* OdbcQuote;
    const char* OrderDetails; // the table "Order Details"
    const char* User;         // the table "user"
    // Bracket and back-tick kinds leave the plain name id bare, while both ODBC rows quote every
    // name.
    const char* Id;
    const char* Order;
    const char* FirstName;
    // The column q"]`x, in which the kind's closing quote is doubled: "]" inside brackets, "`"
    // inside back-ticks and '"' inside ODBC double quotes.
    const char* Q;
};

// The two ODBC rows share skStandard and differ only in OdbcQuote, so the quote they expect must
// come from that setting and not from the kind.
const TKindSpelling Kinds[] = {
    {"SQL Server", skMSSQL7, "", "[Order Details]", "[user]", "id", "[order]", "[first name]", "[q\"]]`x]"},
    {"SQL Server 6", skMSSQL, "", "[Order Details]", "[user]", "id", "[order]", "[first name]", "[q\"]]`x]"},
    {"Access", skAccess, "", "[Order Details]", "[user]", "id", "[order]", "[first name]", "[q\"]]`x]"},
    {"MySQL", skMySQL, "", "`Order Details`", "`user`", "id", "`order`", "`first name`", "`q\"]``x`"},
    {"ODBC", skStandard, "\"", "\"Order Details\"", "\"user\"", "\"id\"", "\"order\"", "\"first name\"",
     "\"q\"\"]`x\""},
    {"ODBC back-tick", skStandard, "`", "`Order Details`", "`user`", "`id`", "`order`", "`first name`", "`q\"]``x`"},
};

// A template's shape with {T} (the table Order Details), {U} (the table user) and the columns
// {id}, {order}, {first}, {q} where the kind's spelling goes.
struct TTemplateCase {
    const char* Label;
    // Calls one template function with the quoting under test and returns the text it wrote.
    std::function<QString(const TTemplateQuoting&)> Make;
    const char* Shape;
};

// The table name has a blank, so every template that takes a table has to quote it.
QString Od()
{
    return S("Order Details");
}

// Values are written as '' for the quoted types (order is a string, first name a date-time) and
// left bare for id and q; the last value gets no comma; lines end in "\r".
const TTemplateCase Cases[] = {
    {"Select * from [Table]", [](auto& q) { return SelectFromTableTemplate(Od(), q).Text; }, "select * from {T}"},
    {"Select * From [Table] WHERE", [](auto& q) { return SelectFromTableWhereTemplate(Od(), q).Text; },
     "select * from {T} where "},
    {"Update [Table] WHERE", [](auto& q) { return UpdateTableWhereTemplate(Od(), q).Text; },
     "update {T} set FIELD = VALUE where FIELD = VALUE"},
    {"Open Table", [](auto& q) { return OpenTableTemplate(S("user"), q).Text; }, "select live * from {U}"},
    {"Count Table Rows", [](auto& q) { return CountTableRowsTemplate(Od(), q).Text; }, "select count(*) from {T}"},
    {"Insert Into values()", [](auto& q) { return InsertIntoTemplate(Od(), Fields({}), q).Text; },
     "insert into {T} VALUES \r(\r  \t  ,  /* id */\r\t'',  /* order */\r\t'',  /* first name */\r\t     /* "
     "q\"]`x */\r\t\r)"},
    {"Insert at cursor",
     [](auto& q) {
         // Joins the selected names with commas and no blanks; column 2 is unselected and is
         // skipped.
         return FieldNamesAtCursor(Fields({0, 1, 3}), q);
     },
     "{id},{order},{q}"},
    {"Select [Field] From [Table], one",
     [](auto& q) { return SelectFieldFromTableTemplate(Od(), Fields({1}, 1), q).Text; }, "select {order} from {T}"},
    {"Select [Field] From [Table], several",
     [](auto& q) {
         // With several columns selected, each one goes on its own "\r\t" line, joined by ", ".
         return SelectFieldFromTableTemplate(Od(), Fields({1, 2, 3}, 1), q).Text;
     },
     "select \r\t{order}, \r\t{first}, \r\t{q} from {T}"},
    {"Add To Select/Where", [](auto& q) { return FieldForSelectWhere(Fields({}, 3), q); }, "{q},"},
    {"Update [Table] Set [Field], one",
     [](auto& q) { return UpdateTableSetFieldTemplate(Od(), Fields({2}, 2), q).Text; }, "update {T} set {first} = "},
    {"Update [Table] Set [Field], several",
     [](auto& q) {
         // Each "column = value" pair gets a line of its own, with an empty value for the integer
         // id, and the text ends in "\r  where".
         return UpdateTableSetFieldTemplate(Od(), Fields({0, 1, 2}, 0), q).Text;
     },
     "update {T} set \r\t{id} = , \r\t{order} = '', \r\t{first} = ''\r  where"},
    {"Insert into (col,col) Values",
     [](auto& q) {
         // Every value is padded to five characters so the comments line up: "," plus four blanks,
         // "''," plus two, and five blanks for the last value, which has no comma.
         return InsertIntoColumnsTemplate(Od(), Fields({0, 1, 3}, 0), q).Text;
     },
     "insert into {T} \r\t({id}, {order}, {q}) \r\tvalues (\r\t\t,    /* id */\r\t\t'',  /* order */\r\t\t     /* "
     "q\"]`x */\r\t\t\r\t)"},
};

// The fixture runs once per row of Kinds.
class SqlTemplatesPerKind : public ::testing::TestWithParam<TKindSpelling> {};

TEST_P(SqlTemplatesPerKind, EveryTemplateQuotesTheNamesTheKindsWay)
{
    const TKindSpelling& k = GetParam();
    TTemplateQuoting quoting;
    quoting.Kind = k.Kind;
    // For the kinds that are not skStandard, OdbcQuote is empty.
    quoting.OdbcQuote = S(k.OdbcQuote);
    for (const TTemplateCase& c : Cases) {
        QString expected = S(c.Shape);
        // Maps each placeholder to the kind's spelling; QString::replace swaps every occurrence in
        // the shape.
        const std::pair<const char*, const char*> spellings[] = {
            {"{T}", k.OrderDetails}, {"{U}", k.User},          {"{id}", k.Id},
            {"{order}", k.Order},    {"{first}", k.FirstName}, {"{q}", k.Q},
        };
        // The order of the replacements does not matter, since no spelled name contains a brace.
        for (const auto& [place, name] : spellings)
            expected.replace(S(place), S(name));
        // The label names the failing template among all the cases of one kind.
        EXPECT_EQ(c.Make(quoting), expected) << c.Label;
    }
}

// Test names may only hold letters, digits and underscores, so the label is stripped; for example
// "SQL Server 6" becomes "SQLServer6" and "ODBC back-tick" becomes "ODBCbacktick". The labels are
// distinct, so the names are too.
INSTANTIATE_TEST_SUITE_P(Kinds, SqlTemplatesPerKind, ::testing::ValuesIn(Kinds), [](const auto& info) {
    std::string name = info.param.Label;
    std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
    return name;
});

TEST(SqlTemplates, CommandsWithoutWhatTheyNeedWriteNothing)
{
    // Only Kind is given; the other members keep their defaults.
    const TTemplateQuoting q{skMySQL};
    // An empty QString stands for a missing table or procedure name.
    const QString none;
    for (const TSqlTemplate& t :
         {SelectFromTableTemplate(none, q), SelectFromTableWhereTemplate(none, q), UpdateTableWhereTemplate(none, q),
          OpenTableTemplate(none, q), CountTableRowsTemplate(none, q), InsertIntoTemplate(none, Fields({}), q),
          SelectFieldFromTableTemplate(none, Fields({0, 1}, 0), q),
          UpdateTableSetFieldTemplate(none, Fields({0, 1}, 0), q),
          InsertIntoColumnsTemplate(none, Fields({0, 1}, 0), q),
          // With one field selected (or none) the single-field forms need the current item.
          SelectFieldFromTableTemplate(Od(), Fields({1}), q), UpdateTableSetFieldTemplate(Od(), Fields({}), q),
          // Insert into (col,col) needs a selected column; the current one alone is not enough.
          InsertIntoColumnsTemplate(Od(), Fields({}, 1), q), ExecuteProcedureTemplate(none, Fields({}), q)}) {
        EXPECT_EQ(t.Text, QString());
        // A CaretLine of -1 means the template sets no caret position.
        EXPECT_EQ(t.CaretLine, -1);
    }
    // The field list needs a selection; a current item (here 2) alone gives nothing.
    EXPECT_EQ(FieldNamesAtCursor(Fields({}, 2), q), QString());
    // FieldForSelectWhere uses the current item, so a selection without one gives nothing, and
    // ItemIndex 4, past the four columns, gives nothing too.
    EXPECT_EQ(FieldForSelectWhere(Fields({1}), q), QString());
    EXPECT_EQ(FieldForSelectWhere(Fields({}, 4), q), QString());
    // A table without columns still gets its insert skeleton.
    EXPECT_EQ(InsertIntoTemplate(S("t"), TTemplateFields{}, q).Text, S("insert into t VALUES \r(\r  \t\r)"));
}

TEST(SqlTemplates, CaretOfTheWhereTemplateStaysAtColumn29)
{
    // Two names of very different length show that the caret column does not follow the table
    // name's length.
    for (const char* table : {"t", "Order Details with a long name"}) {
        const TSqlTemplate t = SelectFromTableWhereTemplate(S(table), {skMSSQL7});
        EXPECT_EQ(t.CaretLine, 0) << table;
        EXPECT_EQ(t.CaretColumn, 29) << table;
    }
    // Only the WHERE form places a caret.
    EXPECT_EQ(SelectFromTableTemplate(S("t"), {skMSSQL7}).CaretLine, -1);
}

TEST(SqlTemplates, QuoteCharacterIsTheSettingsFirstOrTheSingleQuote)
{
    // Each case pairs a quote setting with the character expected from it.
    const struct {
        const char* setting;
        char16_t q;
    } cases[] = {
        {"", u'\''}, {" ", u'\''}, {"\t\"", u'\''}, {"\x01", u'\''}, {"\"", u'"'}, {"`x", u'`'}, {"'", u'\''},
    };
    // Only the first character counts: blanks, tabs and control characters fall back to the single
    // quote, and leading whitespace is not skipped ("\t\"" gives '\'').
    for (const auto& c : cases)
        EXPECT_EQ(TemplateQuoteChar(S(c.setting)), QChar(c.q)) << c.setting;

    // Q is what empty text values are written with.
    TTemplateQuoting q{skMySQL};
    // Q is the quote used for empty text values; the names keep MySQL's back-ticks.
    q.Q = QLatin1Char('"');
    EXPECT_EQ(UpdateTableSetFieldTemplate(S("t"), Fields({1, 2}, 1), q).Text,
              S("update t set \r\t`order` = \"\", \r\t`first name` = \"\"\r  where"));
    EXPECT_EQ(InsertIntoTemplate(S("t"), Fields({}), q).Text.count(S("\"\",  /* ")), 2);
}

TEST(SqlTemplates, QuotedFieldTypesGetEmptyQuotedValues)
{
    // Only these listed values are checked, not every value of the enum.
    const TFieldType quoted[] = {ftString, ftBoolean, ftDate,    ftTime,    ftDateTime,
                                 ftBlob,   ftMemo,    ftGraphic, ftFmtMemo, ftWideString};
    const TFieldType bare[] = {ftUnknown, ftSmallint,  ftInteger, ftFloat,    ftCurrency,
                               ftBCD,     ftFixedChar, ftBytes,   ftLargeint, ftGuid};
    for (TFieldType t : quoted)
        EXPECT_TRUE(IsQuotedFieldType(t)) << int(t);
    for (TFieldType t : bare)
        EXPECT_FALSE(IsQuotedFieldType(t)) << int(t);
}

// Entries the loader gave no description, names that would end their comment, and a comma inside
// the last comment, which is not the placeholder's comma.
TEST(SqlTemplates, PlaceholdersOfUndescribedColumnsAndCommentsThatCannotBreak)
{
    // The name holds a comment closer, a comment opener and a comma; if written unchanged, it
    // would end the placeholder's comment early.
    const TSimpleFieldDef evil = Def("x */ drop t; /* a,b", ftInteger);
    TTemplateFields fields;
    // The first entry has no description: it gets a bare ", " placeholder with no comment.
    fields.Items = {{S("plain"), nullptr, true}, {evil.Name, &evil, true}};
    const TTemplateQuoting q{skMySQL};
    EXPECT_EQ(InsertIntoTemplate(S("t"), fields, q).Text,
              S("insert into t VALUES \r(\r  \t, \r\t     /* x * / drop t; / * a,b */\r\t\r)"));
    // In the column list, the name is only back-tick quoted and otherwise left as it is.
    EXPECT_EQ(InsertIntoColumnsTemplate(S("t"), fields, q).Text,
              S("insert into t \r\t(plain, `x */ drop t; /* a,b`) \r\tvalues (\r\t\t,     /* x * / drop t; / * a,b "
                "*/\r\t\t\r\t)"));
    // Undescribed entries only: their commas are the placeholders'.
    fields.Items = {{S("a"), nullptr, true}, {S("b"), nullptr, true}};
    // The second value is two blanks, with neither comma nor comment.
    EXPECT_EQ(InsertIntoTemplate(S("t"), fields, q).Text, S("insert into t VALUES \r(\r  \t, \r\t  \r\t\r)"));
    // In the columns form, the last undescribed entry writes no line of its own.
    EXPECT_EQ(InsertIntoColumnsTemplate(S("t"), fields, q).Text,
              S("insert into t \r\t(a, b) \r\tvalues (\r\t\t, \r\t)"));
}

TEST(SqlTemplates, ParametersOfTheProcsPageAreWrittenAsTheyAre)
{
    const TSimpleFieldDef id = Def("@id", ftInteger), total = Def("@total", ftCurrency);
    TTemplateFields fields;
    fields.Items = {{id.Name, &id, true}, {total.Name, &total, true}};
    fields.ItemIndex = 1;
    // With Parameters set, the names go out as they are, with no brackets, even for skMSSQL7.
    fields.Parameters = true;
    const TTemplateQuoting q{skMSSQL7};
    EXPECT_EQ(FieldNamesAtCursor(fields, q), S("@id,@total"));
    // The current item is 1, so the result is @total followed by a comma.
    EXPECT_EQ(FieldForSelectWhere(fields, q), S("@total,"));
}

TEST(SqlTemplates, CreateProcedureSkeletonWithTheCaretBehindTheHeader)
{
    const TSqlTemplate t = CreateProcedureTemplate();
    // Lines are separated by "\r"; the first three form the comment block.
    EXPECT_EQ(t.Text, S("/*---------------------------------\r  Stored Procedure Notes/Comments  \r"
                        "---------------------------------*/\rcreate procedure \r  --@param1 int,\r"
                        "  --@param2 varchar(),\ras"));
    EXPECT_EQ(t.CaretLine, 3);
    EXPECT_EQ(t.CaretColumn, 17);
}

TEST(SqlTemplates, ExecuteDeclaresSetsAndPassesEachParameter)
{
    // Size and TypeName feed the declarations; ftInteger's int gets no size.
    const TSimpleFieldDef id = Def("@id", ftInteger, 4, "int"), name = Def("@name", ftString, 20, "varchar"),
                          note = Def("@note", ftWideString, 100, "nvarchar"),
                          at = Def("@at", ftDateTime, 8, "datetime");
    TTemplateFields fields;
    fields.Parameters = true;
    // In these item names, the text from the blank on is dropped; each local variable is the name
    // with "_" appended.
    fields.Items = {{S("@id "), &id}, {S("@name "), &name}};
    const TTemplateQuoting q{skMSSQL7};
    EXPECT_EQ(ExecuteProcedureTemplate(S("spTotal"), fields, q).Text,
              S("declare @ReturnCode int\rdeclare @id_ int\rdeclare @name_ varchar(20)\r--set @id_ =\r"
                "--set @name_ = ''\rexec @ReturnCode = spTotal\r     @id = @id_,\r     @name = @name_\r"
                "--select 'Return code = ' + CAST(@ReturnCode as char(10))"));

    // Wide strings are sized too, other quoted types are not; undescribed entries are no
    // parameters; the procedure's name is quoted like any other.
    fields.Items = {{S("@note (output)"), &note}, {S("stray"), nullptr}, {S("@at "), &at}};
    // Output is not taken from "(output)" in the item name; the second execute test gets it from
    // Extra. The wide string's Size of 100 is declared as nvarchar(50), half of it; datetime gets
    // no size; "stray", which has no description, is left out.
    TTemplateQuoting dq{skMSSQL};
    dq.Q = QLatin1Char('"');
    // "my proc" is bracketed under skMSSQL, and Q makes the empty set values "\"\"".
    EXPECT_EQ(ExecuteProcedureTemplate(S("my proc"), fields, dq).Text,
              S("declare @ReturnCode int\rdeclare @note_ nvarchar(50)\rdeclare @at_ datetime\r--set @note_ = \"\"\r"
                "--set @at_ = \"\"\rexec @ReturnCode = [my proc]\r     @note = @note_,\r     @at = @at_\r"
                "--select 'Return code = ' + CAST(@ReturnCode as char(10))"));
    // Without parameters: the declaration, the call and the return code.
    EXPECT_EQ(ExecuteProcedureTemplate(S("p"), TTemplateFields{}, q).Text,
              S("declare @ReturnCode int\rexec @ReturnCode = p\r--select 'Return code = ' + CAST(@ReturnCode as "
                "char(10))"));
    // With its schema both names are bracketed, a "]" in either doubled.
    EXPECT_EQ(ExecuteProcedureTemplate(S("my]proc"), TTemplateFields{}, q, S("sa]les")).Text.section(u'\r', 1, 1),
              S("exec @ReturnCode = [sa]]les].[my]]proc]"));
}

// Output parameters are passed as such, and decimal and numeric parameters are declared with
// their own precision and scale rather than the server's default of no decimals.
TEST(SqlTemplates, ExecuteKeepsOutputAndTheDecimalsOfEachParameter)
{
    // Each case holds a parameter, its precision and scale, whether it is an output, and the two
    // lines expected for it.
    struct Case {
        const char* label;
        TSimpleFieldDef def;
        const char* precision;
        int scale;
        bool output;
        const char* declared;
        const char* passed;
    };
    // decimal uses precision 18 and scale 2 instead of its Size of 9; int ignores the precision of
    // 10; the varchar has no precision and uses its Size of 30.
    const Case cases[] = {
        {"decimal output", Def("@Total", ftUnknown, 9, "decimal"), "18", 2, true, "declare @Total_ decimal(18,2)",
         "     @Total = @Total_ output"},
        {"numeric", Def("@Rate", ftUnknown, 5, "numeric"), "5", 0, false, "declare @Rate_ numeric(5,0)",
         "     @Rate = @Rate_"},
        {"int output", Def("@NewID", ftInteger, 4, "int"), "10", 0, true, "declare @NewID_ int",
         "     @NewID = @NewID_ output"},
        {"string output", Def("@Msg", ftString, 30, "varchar"), "", 0, true, "declare @Msg_ varchar(30)",
         "     @Msg = @Msg_ output"},
    };
    const TTemplateQuoting q{skMSSQL7};
    // The case is taken by value so that c.def can be changed; the item points at this copy, which
    // lives for the whole loop body.
    for (Case c : cases) {
        SCOPED_TRACE(c.label);
        c.def.NumericPrecision = S(c.precision);
        c.def.NumericScale = c.scale;
        if (c.output)
            c.def.Extra = S(OutputParameterMark);
        TTemplateFields fields;
        fields.Parameters = true;
        fields.Items = {{c.def.Name, &c.def}};
        // The six lines are: the return code declaration, the parameter declaration, the commented
        // set, the exec, the passed parameter and the commented select.
        const QStringList lines = ExecuteProcedureTemplate(S("p"), fields, q).Text.split(QLatin1Char('\r'));
        // ASSERT stops the case before lines[1] and lines[4] could be read out of range.
        ASSERT_EQ(lines.size(), 6);
        EXPECT_EQ(lines[1], S(c.declared));
        EXPECT_EQ(lines[4], S(c.passed));
    }
}

} // namespace
