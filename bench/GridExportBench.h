// The result grid's export set-up over the bench table, as the window hands it to the export
// component: the native query, its data source, the grid model and view, and the grid exporter.
#pragma once

#include "bench/BenchSupport.h"
#include "export/GridExportSource.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/ZMySql.h"

#include <QTableView>

struct TBenchGridExport {
    TZMySqlDatabase Database;
    TZMySqlQuery Query;
    TDataSource Source;
    DataSetModel Model;
    QTableView View;
    TExportDBGrid Exporter;

    // Opens sql on the bench database and sets the exporter to write all its rows as exportType.
    TBenchGridExport(const QString& sql, TExportType exportType)
    {
        ConfigureBenchDatabase(Database, QStringLiteral("tavlo_bench"));
        Database.Connect();
        Query.SetDatabase(&Database);
        Query.SQL() << sql;
        Query.Open();
        Source.SetDataSet(&Query);
        Model.SetDataSource(&Source);
        View.setModel(&Model);
        Exporter.SetDBGrid(&View);
        Exporter.SetViewOnly(false);
        Exporter.SetExportType(exportType);
    }
};
