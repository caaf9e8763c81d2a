// The whole road of an export from the result grid of the real window: "Export..." on a MariaDB
// result, the choice dialog, the options or HTML dialog, and the file saved or viewed.
#pragma once

#include "export/ExportChoiceDialog.h"
#include "export/ExportDialogHooks.h"
#include "export/ExportHtmlDialog.h"
#include "export/ExportOptionsDialog.h"
#include "export/GridExportSource.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "tests/workbench/ResultsTestSupport.h"
#include "workbench/MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

#include <gtest/gtest.h>

// Runs a Python snippet over a file and returns what it printed.
inline QString PythonReads(const char* script, const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script), file});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("python failed: ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class ExportRoad : public ResultsWindowTest {
protected:
    void SetUp() override
    {
        ResultsWindowTest::SetUp();
        FOldAssoc = SetFileAssociations(CreateRegistryFileAssociations());
        if (!ConnectMySQL())
            GTEST_SKIP() << "MariaDB test server not reachable";
        // As the program's start-up makes them.
        UseExportWindows();
        FOptionsForm = new TExportOptionsForm;
        FHtmlForm = new TExportHTMLForm;
        // Every format can be viewed by a registered program.
        for (const char* ext : {"htm", "doc", "xls", "txt", "rtf", "csv"}) {
            TRegistry reg(HKEY_CLASSES_ROOT);
            ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\.") + QLatin1String(ext), true));
            reg.WriteString(QString(), QStringLiteral("viewer.") + QLatin1String(ext));
            reg.CloseKey();
            ASSERT_TRUE(
                reg.OpenKey(QStringLiteral("\\viewer.") + QLatin1String(ext) + QStringLiteral("\\shell\\open"), true));
            reg.CloseKey();
        }
        Run(QString::fromUtf8("select 1 as id, 'Grüße, \"A\"' as name, 2.50 as amount union all select 2, 'plain', 3.75"));
        ASSERT_EQ(FForm->DBResultsModel->rowCount(), 2);
    }
    void TearDown() override
    {
        delete FHtmlForm;
        delete FOptionsForm;
        SetExportChoiceDialog({});
        SetExportProgressFactory({});
        SetFileAssociations(std::move(FOldAssoc));
        ResultsWindowTest::TearDown();
    }
    // "Export..." with the type chosen in the choice dialog, viewed or saved; then the options
    // dialog of the type gets the title.
    bool Export(TExportType type, bool view, const QString& title)
    {
        bool choiceSeen = false, optionsSeen = false;
        WhenModal([&, type, view, title](QWidget* w) {
            auto* choice = qobject_cast<TExportChoiceForm*>(w);
            if (!choice)
                return;
            choiceSeen = true;
            choice->ExportTypeComboBox->setCurrentIndex(choice->ExportTypeComboBox->findText(ExportTypeNames[type]));
            (view ? choice->ViewRadioButton : choice->FileRadioButton)->click();
            WhenModal([&, type, title](QWidget* next) {
                if (type == xHTML) {
                    auto* html = qobject_cast<TExportHTMLForm*>(next);
                    if (!html)
                        return;
                    optionsSeen = true;
                    html->TitleEdit->setText(title);
                    html->cbxDisplayTitle->setChecked(true);
                    html->ExportButton->click();
                    return;
                }
                auto* options = qobject_cast<TExportOptionsForm*>(next);
                if (!options)
                    return;
                optionsSeen = true;
                options->TitleEdit->setText(title);
                options->ExportBtn->click();
            });
            choice->OKBtn->click();
        });
        const bool done = FForm->ExportDBGrid1->Execute();
        EXPECT_TRUE(choiceSeen && optionsSeen) << ExportTypeNames[type].toStdString();
        return done;
    }
    std::unique_ptr<TFileAssociations> FOldAssoc;
    TExportOptionsForm* FOptionsForm = nullptr;
    TExportHTMLForm* FHtmlForm = nullptr;
};
