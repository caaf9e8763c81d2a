// The variable expander: replaces $name and $name(arguments) in a template by values the caller
// supplies.
#include "core/util/VarParser.h"

namespace {

// A name runs over the printable ASCII characters; anything else ends it.
bool IsNameChar(QChar c)
{
    return c.unicode() >= 33 && c.unicode() <= 126;
}

} // namespace

TVarParser::TVarParser(const QString& Template) : FTemplate(Template.trimmed()) {}

QString TVarParser::GetValue(const QString& Name, const QString& Args) const
{
    QString value = Name;
    if (OnValue)
        OnValue(Name, Args, value);
    return value;
}

void TVarParser::Parse()
{
    FReplacements.clear();
    FResult.clear();
    FPos = 0;
    const qsizetype n = FTemplate.size();
    while (true) {
        CopyLiteral();
        if (FPos >= n)
            return;
        if (FTemplate[FPos] == QLatin1Char('\\')) {
            // The escaped character stands for itself; a backslash at the very end is dropped.
            ++FPos;
            if (FPos < n)
                FResult += FTemplate[FPos++];
            continue;
        }
        ReadVariable();
    }
}

void TVarParser::CopyLiteral()
{
    const qsizetype n = FTemplate.size();
    const qsizetype start = FPos;
    while (FPos < n && FTemplate[FPos] != QLatin1Char('$') && FTemplate[FPos] != QLatin1Char('\\'))
        ++FPos;
    FResult += QStringView(FTemplate).mid(start, FPos - start);
}

void TVarParser::ReadVariable()
{
    const qsizetype n = FTemplate.size();
    const qsizetype start = FPos++;
    QString args;
    while (FPos < n && IsNameChar(FTemplate[FPos]) && FTemplate[FPos] != QLatin1Char('('))
        ++FPos;
    const QString name = FTemplate.mid(start, FPos - start);
    if (FPos < n && FTemplate[FPos] == QLatin1Char('(')) {
        // Arguments do not nest: they run to the next ")" or to the end.
        const qsizetype argStart = ++FPos;
        while (FPos < n && FTemplate[FPos] != QLatin1Char(')'))
            ++FPos;
        args = FTemplate.mid(argStart, FPos - argStart);
        if (FPos < n)
            ++FPos;
    }
    bool known = false;
    for (const QString& k : KnownNames)
        if (k.compare(name, Qt::CaseInsensitive) == 0) {
            known = true;
            break;
        }
    if (!known) {
        FResult += name;
        return;
    }
    const QString value = GetValue(name, args);
    FResult += value;
    FReplacements << name + QLatin1Char('=') + value;
}
