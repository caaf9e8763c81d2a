// The lines between "create table ... (" and ");" of a table script.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Column and key clauses with the notes among them. Only clauses are separated by commas, so a
// note after the last clause leaves no comma before ");".
class TScriptClauses {
public:
    void AddClause(const QString& Line) { FLines.append({Line, true}); }
    void AddNote(const QString& Line) { FLines.append({Line, false}); }
    // Appends the lines, each clause that another clause follows ending in ",".
    void AppendTo(QStringList& Script) const;

private:
    struct TLine {
        QString Text;
        bool IsClause;
    };
    QList<TLine> FLines;
};
