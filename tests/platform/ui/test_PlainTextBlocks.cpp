// The blocks a plain text is laid out in for the plain-text viewers: the breaks they stand on
// give the text back, a line is cut only where it is longer than a block, and no block grows
// past two blocks' length, whatever the shape of the lines.
#include "platform/ui/PlainTextBlocks.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The text the blocks stand for: each '\n' and U+2028 replaced by what its break stands for.
QString TextOf(const QString& blocks, const std::vector<TTextBreak>& breaks, bool* counted)
{
    QString text;
    std::size_t next = 0;
    for (const QChar c : blocks) {
        if (c == u'\n' || c == QChar::LineSeparator)
            text += next < breaks.size() ? TextBreakChars(breaks[next++]) : QStringLiteral("?");
        else
            text += c;
    }
    *counted = next == breaks.size();
    return text;
}

} // namespace

TEST(PlainTextBlocks, BlocksGiveTheTextBackAndCutOnlyLinesLongerThanABlock)
{
    auto lines = [](int count, qsizetype length, const QString& end) {
        QString text;
        for (int i = 0; i < count; ++i)
            text += QString(length + i % 7, QLatin1Char('y')) + end;
        return text;
    };
    const QString astral = QString::fromUcs4(U"\U0001F600").repeated(MaxTextBlock);
    struct Case {
        const char* Name;
        QString Text;
    };
    const Case cases[] = {
        {"one long line", QString(3 * MaxTextBlock + 5, QLatin1Char('x'))},
        {"many short lines, CR LF", lines(5000, 79, QStringLiteral("\r\n"))},
        {"many short lines, lone CR and LF",
         lines(5000, 10, QStringLiteral("\r")) + lines(5000, 3, QStringLiteral("\n"))},
        {"lines just under and over a block", lines(20, MaxTextBlock - 3, QStringLiteral("\n"))},
        {"line ends only", QString(3 * MaxTextBlock, QLatin1Char('\n'))},
        {"every kind of break", QStringLiteral("a\r\nb\rc\nd\u2028e\u2029f\ufdd0g\ufdd1h")},
        {"characters outside the basic plane", astral},
    };
    for (const TTextBlockLayout layout : {TTextBlockLayout::Packed, TTextBlockLayout::LinePerBlock}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Name);
            std::vector<TTextBreak> breaks;
            const QString blocks = PlainTextBlocks(c.Text, layout, &breaks);
            bool counted = false;
            EXPECT_EQ(TextOf(blocks, breaks, &counted), c.Text);
            EXPECT_TRUE(counted);
            std::size_t next = 0;
            qsizetype line = 0;
            for (qsizetype i = 0; i < blocks.size(); ++i) {
                if (blocks.at(i) != u'\n' && blocks.at(i) != QChar::LineSeparator) {
                    ++line;
                    continue;
                }
                if (breaks[next++] == TTextBreak::Cut) {
                    EXPECT_GE(line, MaxTextBlock) << "a cut at " << i;
                    EXPECT_FALSE(blocks.at(i + 1).isLowSurrogate()) << "a cut at " << i;
                }
                line = 0;
            }
            for (const QString& block : blocks.split(QLatin1Char('\n')))
                EXPECT_LE(block.size(), 2 * MaxTextBlock + 1);
            if (layout == TTextBlockLayout::LinePerBlock) {
                EXPECT_EQ(blocks.count(QChar::LineSeparator), c.Text.count(QChar::LineSeparator));
            }
        }
    }
}
