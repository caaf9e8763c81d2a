/*
 * Writes the lines into the script, adding a comma after each clause that a later clause follows;
 * notes stay unchanged.
 */
#include "core/catalog/ScriptClauses.h"

void TScriptClauses::AppendTo(QStringList& Script) const
{
    qsizetype last = -1;
    for (qsizetype i = 0; i < FLines.size(); ++i)
        if (FLines[i].IsClause)
            last = i;
    for (qsizetype i = 0; i < FLines.size(); ++i)
        Script.append(FLines[i].IsClause && i < last ? FLines[i].Text + QLatin1Char(',') : FLines[i].Text);
}
