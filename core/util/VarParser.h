// The variable expander: replaces $name and $name(arguments) in a template by values the caller
// supplies. It knows no variables itself; the caller lists the names and answers OnValue.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class TVarParser {
public:
    explicit TVarParser(const QString& Template);

    // The names to replace, each with its leading "$"; found without regard to case.
    QStringList KnownNames;
    // Supplies a variable's value; Value comes in as the name.
    std::function<void(const QString& Name, const QString& Args, QString& Value)> OnValue;

    // Expands the template into Result; Replacements gets one line name=value per occurrence.
    void Parse();

    const QString& Template() const { return FTemplate; }
    const QStringList& Replacements() const { return FReplacements; }
    const QString& Result() const { return FResult; }

private:
    QString GetValue(const QString& Name, const QString& Args) const;
    void CopyLiteral();
    void ReadVariable();

    QString FTemplate;
    qsizetype FPos = 0;
    QStringList FReplacements;
    QString FResult;
};
