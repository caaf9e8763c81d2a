// The tables-list entry, the owning collection of column descriptions and the maps from
// MySQL and SQL Server type texts to field types, shared by the data module and its users.
#pragma once

#include "core/catalog/ColumnDescriptions.h"

#include <QString>

#include <memory>
#include <vector>

// One entry of the tables list; the list item it is attached to owns it.
struct TSimpleTableDef {
    QString Name;
    bool IsView = false;
};

// An ordered list of column descriptions that owns them: clearing or destroying it frees
// every description still in it. A description handed on to a list item is taken out
// with Extract first.
class TSimpleFields {
public:
    TSimpleFields() = default;
    TSimpleFields(const TSimpleFields&) = delete;
    TSimpleFields& operator=(const TSimpleFields&) = delete;

    // Appends and takes ownership; returns the description for further filling.
    TSimpleFieldDef* Add(std::unique_ptr<TSimpleFieldDef> Def);
    TSimpleFieldDef* Add(TSimpleFieldDef* Def) { return Add(std::unique_ptr<TSimpleFieldDef>(Def)); }
    void Clear() { FItems.clear(); }
    int Count() const { return static_cast<int>(FItems.size()); }
    // Index from 0.
    TSimpleFieldDef* GetItem(int Index) const { return FItems.at(static_cast<std::size_t>(Index)).get(); }
    // Removes the description from the list and hands its ownership to the caller.
    std::unique_ptr<TSimpleFieldDef> Extract(int Index);
    // Ascending by OrdinalPosition.
    void Sort();

private:
    std::vector<std::unique_ptr<TSimpleFieldDef>> FItems;
};

// A MySQL column type text such as "varchar(40) binary"; numeric types give ftUnknown.
TFieldType MySQLColumnFieldType(const QString& TypeText);
// A SQL Server type name such as "nvarchar"; only the types that need quoting are told apart.
TFieldType MSSQLColumnFieldType(const QString& TypeName);
