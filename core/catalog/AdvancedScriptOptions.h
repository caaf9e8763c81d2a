// The script options of SQL Server 7 and later connections: check boxes turned into the two
// option words that the management objects' table scripting takes.
#pragma once

#include <QDialog>

#include <cstdint>
#include <vector>

class QCheckBox;
class QGroupBox;
class QPushButton;

class TAdvancedScriptOptions : public QDialog {
    Q_OBJECT
public:
    explicit TAdvancedScriptOptions(QWidget* parent = nullptr);

    QCheckBox* cbxObjectPermissions;
    QCheckBox* cbxClusteredIndexes;
    QCheckBox* cbxTriggers;
    QCheckBox* cbxBindings;
    QCheckBox* cbxIfNotExists;
    QCheckBox* cbxNonClusteredIndexes;
    QCheckBox* cbxTerminator;
    QCheckBox* cbxIndexes;
    QCheckBox* cbxHeaders;
    QCheckBox* cbxQualifyOwner;
    QCheckBox* cbxTimestampToBinary;
    QCheckBox* cbxNoIdentity;
    QCheckBox* cbxQuotedIds;
    QCheckBox* cbxAllDRI;
    QGroupBox* DRIGroup;
    QCheckBox* cbxDRIIndexes;
    QCheckBox* cbxDRINonClustered;
    QCheckBox* cbxDRIClustered;
    QCheckBox* cbxDRIChecks;
    QCheckBox* cbxDRIDefaults;
    QCheckBox* cbxDRIUniqueKeys;
    QCheckBox* cbxDRIForeignKeys;
    QCheckBox* cbxDRIPrimaryKey;
    QCheckBox* cbxDRIKeys;
    QCheckBox* cbxDRIConstraints;
    QCheckBox* cbxDRINoCheck;
    QCheckBox* cbxANSIPadding;
    QCheckBox* cbxNoWhatIf;
    QCheckBox* cbxFullText;
    QCheckBox* cbxExtendedProperty;
    QCheckBox* cbxNoCollation;
    QCheckBox* cbxVersion7Only;
    QPushButton* OKButton;
    QPushButton* Button2;

    // Both words from the boxes as they stand, whether or not the dialog was closed with OK.
    void GetScriptFlags(std::uint32_t& ScriptType, std::uint32_t& Script2Type) const;
    // Every box unticked but "Include Indexes" and "Include Headers".
    void Button2Click();
    void OKButtonClick();

private:
    void cbxAllDRIClick();
    void cbxVersion7OnlyClick();

    struct TBit {
        QCheckBox* Box;
        std::uint32_t Bits;
    };
    std::vector<TBit> FFirstWord;
    std::vector<TBit> FDRIWord; // not consulted while "All DRI Options" is ticked
    std::vector<TBit> FSecondWord;
};

extern TAdvancedScriptOptions* AdvancedScriptOptions;
