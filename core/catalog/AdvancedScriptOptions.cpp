/*
 * Builds a dialog of check boxes for SQL Server table scripting and turns their ticks into two
 * option words. The constructor lays out the boxes and records each box's bits in three tables:
 * the first word, the DRI part of the first word, and the second word. It then wires the click
 * handlers and resets the ticks; that order matters, because the reset walks the DRI table.
 * GetScriptFlags ORs the bits of the ticked boxes, and the click handlers keep dependent boxes
 * ticked and locked.
 */
#include "core/catalog/AdvancedScriptOptions.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TAdvancedScriptOptions* AdvancedScriptOptions = nullptr;

namespace {

// The parent takes ownership of the box; the object name matches the member that receives it.
QCheckBox* NewBox(QWidget* parent, const char* name, const char* caption)
{
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

} // namespace

TAdvancedScriptOptions::TAdvancedScriptOptions(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AdvancedScriptOptions"));
    setWindowTitle(QStringLiteral("Advanced Script Options"));

    auto* general = new QWidget(this);
    auto* generalLayout = new QGridLayout(general);
    generalLayout->setContentsMargins(0, 0, 0, 0);
    // Each entry pairs the member to set with its object name and caption, so the loop below both
    // creates each box and stores it in its member.
    const std::pair<QCheckBox**, std::pair<const char*, const char*>> first[] = {
        {&cbxObjectPermissions, {"cbxObjectPermissions", "Include Object Permissions"}},
        {&cbxClusteredIndexes, {"cbxClusteredIndexes", "Include Clustered Indexes"}},
        {&cbxTriggers, {"cbxTriggers", "Include Triggers"}},
        {&cbxBindings, {"cbxBindings", "Bindings (sp_bindefault & sp_bindrule)"}},
        {&cbxIfNotExists, {"cbxIfNotExists", "Include \"if not exists\""}},
        {&cbxNonClusteredIndexes, {"cbxNonClusteredIndexes", "Include Non-Clustered Indexes"}},
        {&cbxTerminator, {"cbxTerminator", "No Command Terminator"}},
        {&cbxIndexes, {"cbxIndexes", "Include Indexes"}},
        {&cbxHeaders, {"cbxHeaders", "Include Headers"}},
        {&cbxQualifyOwner, {"cbxQualifyOwner", "Qualify Owner"}},
        {&cbxTimestampToBinary, {"cbxTimestampToBinary", "Timestamp to Binary"}},
        {&cbxNoIdentity, {"cbxNoIdentity", "No Identity"}},
        {&cbxQuotedIds, {"cbxQuotedIds", "Use Quoted Identifiers"}},
        {&cbxANSIPadding, {"cbxANSIPadding", "ANSI Padding"}},
        {&cbxNoWhatIf, {"cbxNoWhatIf", "No \"What If\" Indexes"}},
        {&cbxFullText, {"cbxFullText", "Include Full Text Indexes"}},
        {&cbxExtendedProperty, {"cbxExtendedProperty", "Extended Property"}},
        {&cbxNoCollation, {"cbxNoCollation", "No Collation"}},
        {&cbxVersion7Only, {"cbxVersion7Only", "Version 7.x Only"}},
        {&cbxAllDRI, {"cbxAllDRI", "All DRI Options"}},
    };
    int row = 0;
    for (const auto& [box, texts] : first) {
        *box = NewBox(general, texts.first, texts.second);
        // Filled down columns of ten: entry 10 (No Identity) lands in row 0 of column 1, so the 20
        // boxes form two full columns.
        generalLayout->addWidget(*box, row % 10, row / 10);
        ++row;
    }

    DRIGroup = new QGroupBox(QStringLiteral(" DRI Options "), this);
    DRIGroup->setObjectName(QStringLiteral("DRIGroup"));
    DRIGroup->setToolTip(QStringLiteral("Declarative Referential Integrity Constraints"));
    auto* driLayout = new QGridLayout(DRIGroup);
    const std::pair<QCheckBox**, std::pair<const char*, const char*>> dri[] = {
        {&cbxDRIIndexes, {"cbxDRIIndexes", "Indexes"}},
        {&cbxDRINonClustered, {"cbxDRINonClustered", "Non Clustered"}},
        {&cbxDRIClustered, {"cbxDRIClustered", "Clustered"}},
        {&cbxDRIChecks, {"cbxDRIChecks", "Checks"}},
        {&cbxDRIDefaults, {"cbxDRIDefaults", "Defaults"}},
        {&cbxDRIUniqueKeys, {"cbxDRIUniqueKeys", "Unique Keys"}},
        {&cbxDRIForeignKeys, {"cbxDRIForeignKeys", "Foreign Keys"}},
        {&cbxDRIPrimaryKey, {"cbxDRIPrimaryKey", "Primary Key"}},
        {&cbxDRIKeys, {"cbxDRIKeys", "All Keys"}},
        {&cbxDRIConstraints, {"cbxDRIConstraints", "All Constraints"}},
        {&cbxDRINoCheck, {"cbxDRINoCheck", "With No Check"}},
    };
    row = 0;
    for (const auto& [box, texts] : dri) {
        *box = NewBox(DRIGroup, texts.first, texts.second);
        // Columns of six: entry 6 (Foreign Keys) starts column 1 at row 0, and the 11 boxes leave
        // that column one short.
        driLayout->addWidget(*box, row % 6, row / 6);
        ++row;
    }

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Reset"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(general);
    layout->addWidget(DRIGroup);
    layout->addLayout(buttons);

    // The masks overlap. Include Indexes' 0x12008 is 0x8 (Clustered) plus 0x2000 (Non-Clustered)
    // plus 0x10000, the DRI Indexes bit. All DRI's 0x1FC00000 is the seven DRI bits from Non
    // Clustered through Primary Key.
    FFirstWord = {{cbxObjectPermissions, 0x2}, {cbxClusteredIndexes, 0x8},      {cbxTriggers, 0x10},
                  {cbxBindings, 0x80},         {cbxIfNotExists, 0x1000},        {cbxNonClusteredIndexes, 0x2000},
                  {cbxTerminator, 0x8000},     {cbxIndexes, 0x12008},           {cbxHeaders, 0x20000},
                  {cbxQualifyOwner, 0x40000},  {cbxTimestampToBinary, 0x80000}, {cbxNoIdentity, 0x40000000},
                  {cbxQuotedIds, 0x80000000},  {cbxAllDRI, 0x1FC00000}};
    // All Keys' 0x1C000000 is Unique Keys plus Foreign Keys plus Primary Key; All Constraints'
    // 0x1F000000 adds Checks and Defaults.
    FDRIWord = {{cbxDRIIndexes, 0x10000},        {cbxDRINonClustered, 0x400000}, {cbxDRIClustered, 0x800000},
                {cbxDRIChecks, 0x1000000},       {cbxDRIDefaults, 0x2000000},    {cbxDRIUniqueKeys, 0x4000000},
                {cbxDRIForeignKeys, 0x8000000},  {cbxDRIPrimaryKey, 0x10000000}, {cbxDRIKeys, 0x1C000000},
                {cbxDRIConstraints, 0x1F000000}, {cbxDRINoCheck, 0x20000000}};
    // A separate word, so Full Text's 0x80000 does not clash with the same value of Timestamp to
    // Binary in the first word.
    FSecondWord = {{cbxANSIPadding, 0x1},           {cbxNoWhatIf, 0x200},       {cbxFullText, 0x80000},
                   {cbxExtendedProperty, 0x400000}, {cbxNoCollation, 0x800000}, {cbxVersion7Only, 0x1000000}};

    // The handlers hang on clicked, which setChecked does not emit, so the programmatic ticks of
    // Button2Click and of the handlers themselves never trigger them.
    connect(cbxAllDRI, &QCheckBox::clicked, this, [this] { cbxAllDRIClick(); });
    connect(cbxVersion7Only, &QCheckBox::clicked, this, [this] { cbxVersion7OnlyClick(); });
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    // Sets the starting ticks; the tables must already be filled, since it re-enables the DRI
    // boxes through FDRIWord.
    Button2Click();
}

void TAdvancedScriptOptions::GetScriptFlags(std::uint32_t& ScriptType, std::uint32_t& Script2Type) const
{
    ScriptType = 0;
    Script2Type = 0;
    for (const TBit& b : FFirstWord)
        if (b.Box->isChecked())
            ScriptType |= b.Bits;
    // While All DRI Options is ticked, the DRI boxes are skipped and only its own 0x1FC00000
    // counts. The With No Check bit 0x20000000 is then absent, and 0x10000 comes only from Include
    // Indexes.
    if (!cbxAllDRI->isChecked())
        for (const TBit& b : FDRIWord)
            if (b.Box->isChecked())
                ScriptType |= b.Bits;
    for (const TBit& b : FSecondWord)
        if (b.Box->isChecked())
            Script2Type |= b.Bits;
}

void TAdvancedScriptOptions::Button2Click()
{
    // findChildren searches recursively, so the boxes inside DRIGroup are unticked as well.
    for (QCheckBox* box : findChildren<QCheckBox*>())
        box->setChecked(false);
    // The boxes that the ticks above disabled come back with them.
    for (const TBit& b : FDRIWord)
        b.Box->setEnabled(true);
    // Version 7.x Only may have left No Collation locked.
    cbxNoCollation->setEnabled(true);
    cbxIndexes->setChecked(true);
    cbxHeaders->setChecked(true);
}

void TAdvancedScriptOptions::OKButtonClick()
{
    // Closes the modal dialog with QDialog::Accepted as its result.
    accept();
}

void TAdvancedScriptOptions::cbxAllDRIClick()
{
    // Ticking locks every DRI box in the ticked state; unticking only unlocks them and leaves
    // their ticks as they were.
    const bool all = cbxAllDRI->isChecked();
    for (const TBit& b : FDRIWord) {
        if (all)
            b.Box->setChecked(true);
        b.Box->setEnabled(!all);
    }
}

void TAdvancedScriptOptions::cbxVersion7OnlyClick()
{
    // Ticking forces No Collation ticked and locked; unticking unlocks it but keeps its tick.
    if (cbxVersion7Only->isChecked())
        cbxNoCollation->setChecked(true);
    cbxNoCollation->setEnabled(!cbxVersion7Only->isChecked());
}
