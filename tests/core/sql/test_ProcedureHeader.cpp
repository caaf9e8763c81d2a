/*
 * Checks FindCreateProc, which finds the first CREATE PROC or CREATE PROCEDURE header outside line
 * and block comments. It returns the position just behind that header and writes the header's
 * start into its second argument. Positions are 1-based character counts, and a text with no
 * header gives 0 for both.
 */
#include "core/sql/ProcedureHeader.h"

#include <gtest/gtest.h>

namespace {

struct HeaderCase {
    const char* name;
    const char* text;
    // 1-based index of the header's first character, or 0 when no header is found.
    int start;
    // 1-based index just behind the header. For "x create proc" the header starts at 3 and is 11
    // characters long, so behind is 14, one past the text's end.
    int behind;
};

class FindCreateProcCase : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(FindCreateProcCase, FindsTheFirstHeaderOutsideComments)
{
    const HeaderCase& c = GetParam();
    // Starts at -1, so the cases expecting 0 also prove that the function writes start when it
    // finds nothing.
    int start = -1;
    const int behind = FindCreateProc(QString::fromUtf8(c.text), start);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(behind, c.behind);
}

const HeaderCase kCases[] = {
    {"ProcAtTheStart", "CREATE PROC dbo.x as select 1", 1, 12},
    {"ProcedureAtTheStart", "CREATE PROCEDURE dbo.x as select 1", 1, 17},
    {"MixedCase", "Create Procedure x", 1, 17},
    {"LineCommentMentioningTheHeader", "-- create procedure old\ncreate procedure x", 25, 41},
    {"LineCommentWithoutLineFeed", "-- create procedure x", 0, 0},
    {"BlockCommentSkipped", "/* create procedure old */ create proc x", 28, 39},
    {"UnclosedBlockComment", "/* create procedure x", 0, 0},
    {"TextEndsInsideUnclosedComment", "select 1 /* create proc", 0, 0},
    {"CreateTableFirst", "create table t (a int)\ncreate procedure p as select 1", 24, 40},
    {"TwoBlanksAreNoHeader", "create  procedure x", 0, 0},
    {"NothingFound", "select * from orders", 0, 0},
    {"EmptyText", "", 0, 0},
    {"HeaderRunsPastTheEnd", "create pro", 0, 0},
    {"ProcAtTheVeryEnd", "x create proc", 3, 14},
    // A lone "-" or "/" takes the character after it along.
    {"LoneMinusSkipsTheNextCharacter", "1-create proc", 0, 0},
    {"DivisionBeforeHeader", "1/ create proc", 4, 15},
    // Literals are not recognised.
    {"InsideALiteral", "select 'create proc'", 9, 20},
    // Positions count characters, not bytes.
    {"NonAsciiBefore", "-- Grüße\n/* 名 */ create procedure p", 18, 34},
};

// Each case's name becomes its test name, so names must stay unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Headers, FindCreateProcCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
