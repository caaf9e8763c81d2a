/*
 * Implements the owning column list and two maps from server type texts to field types. The list
 * holds unique pointers: Add takes ownership, Extract hands an entry back and removes its slot,
 * and Sort reorders only the pointers.
 */
#include "core/catalog/TableAndFieldDefs.h"

#include <utility>

TSimpleFieldDef* TSimpleFields::Add(std::unique_ptr<TSimpleFieldDef> Def)
{
    FItems.push_back(std::move(Def));
    // The returned pointer stays owned by the list and remains valid until that entry is extracted
    // or the list is cleared.
    return FItems.back().get();
}

std::unique_ptr<TSimpleFieldDef> TSimpleFields::Extract(int Index)
{
    // at() throws std::out_of_range on a bad index before anything is moved, so the list is then
    // unchanged.
    std::unique_ptr<TSimpleFieldDef> def = std::move(FItems.at(static_cast<std::size_t>(Index)));
    FItems.erase(FItems.begin() + Index);
    return def;
}

void TSimpleFields::Sort()
{
    // Kept a selection sort on purpose: columns that share a position then come out in the
    // order users have always seen them in.
    const std::size_t n = FItems.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        std::size_t best = i;
        for (std::size_t j = i + 1; j < n; ++j)
            if (FItems[j]->OrdinalPosition < FItems[best]->OrdinalPosition)
                best = j;
        // Only a strictly smaller position replaces best, so among equal positions the earliest
        // remaining entry is taken in each pass.
        if (best != i)
            std::swap(FItems[i], FItems[best]);
    }
}

TFieldType MySQLColumnFieldType(const QString& TypeText)
{
    // Order matters: "varchar" before "char", the text types before "text", "datetime" and
    // "timestamp" before "date" and "time".
    struct TRule {
        const char* Substring;
        TFieldType Type;
    };
    static constexpr TRule KRules[] = {
        {"varchar", ftString}, {"char", ftString},       {"blob", ftBlob},          {"longtext", ftBlob},
        {"tinytext", ftMemo},  {"mediumtext", ftMemo},   {"text", ftMemo},          {"enum(", ftString},
        {"set(", ftString},    {"datetime", ftDateTime}, {"timestamp", ftDateTime}, {"date", ftDate},
        {"time", ftTime},      {"year", ftDate},
    };
    const QString text = TypeText.toLower();
    // The first rule whose text occurs anywhere in the lowered type wins. For example,
    // "mediumblob" hits "blob" and gives ftBlob, "longtext" gives ftBlob before "text" is tried,
    // and "int(11)" matches no rule and gives ftUnknown.
    for (const TRule& rule : KRules)
        if (text.contains(QLatin1String(rule.Substring)))
            return rule.Type;
    return ftUnknown;
}

TFieldType MSSQLColumnFieldType(const QString& TypeName)
{
    const QString name = TypeName.toLower();
    // Names are compared exactly after lowering, so a sized text such as "varchar(40)" gives
    // ftUnknown.
    if (name == QLatin1String("binary") || name == QLatin1String("varbinary") || name == QLatin1String("image"))
        return ftBlob;
    if (name == QLatin1String("char") || name == QLatin1String("varchar") || name == QLatin1String("nchar") ||
        name == QLatin1String("nvarchar"))
        return ftString;
    if (name == QLatin1String("datetime") || name == QLatin1String("smalldatetime"))
        return ftDateTime;
    if (name == QLatin1String("text"))
        return ftMemo;
    return ftUnknown;
}
