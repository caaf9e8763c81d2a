// The data module of the runner and data module tests, on real drivers.
#pragma once

#include "core/session/DataModule.h"
#include "core/session/ServerKind.h"
#include "core/session/SessionState.h"
#include "platform/ProcessLocale.h"
#include "platform/data/ADODB.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

// A data module with the message boxes recorded instead of shown.
class DataModule : public ::testing::Test {
protected:
    // Order matters: the scripted dialogs go in before the data module is made, so any message box
    // it raises is recorded, and the service they replace is kept for TearDown to put back;
    // CurrentDatabase is cleared so no test starts from the one before.
    void SetUp() override
    {
        UseProcessLocale();
        auto scripted = std::make_unique<TScriptedDialogs>();
        // The raw pointer is taken before the move; the dialog service then owns the object, and
        // FDialogs stays valid until TearDown swaps it out.
        FDialogs = scripted.get();
        FOldDialogs = SetDialogService(std::move(scripted));
        OveltDM1 = new TOveltDM1();
        CurrentDatabase.clear();
    }
    void TearDown() override
    {
        delete OveltDM1;
        SetDialogService(std::move(FOldDialogs));
    }

    void ConnectSQLite()
    {
        const QString db = QDir(FEnv.WorkDir()).filePath(QStringLiteral("runner test.db"));
        OveltDM1->MainADOConnection->SetConnectionString(
            QStringLiteral(
                "Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"Driver=SQLite3;Database=%1\"")
                .arg(db));
        OveltDM1->MainADOConnection->Open();
        // Set only after Open returns, so an Open that throws leaves the kind as it was.
        OveltDM1->ServerKind = skStandard;
    }

    bool ConnectMySQL()
    {
        if (!ConnectMySQLTestServer(OveltDM1->MySQLDatabase1))
            return false;
        OveltDM1->ServerKind = skMySQL;
        return true;
    }

    TempEnvironment FEnv;
    TScriptedDialogs* FDialogs = nullptr;
    std::unique_ptr<TDialogService> FOldDialogs;
};
