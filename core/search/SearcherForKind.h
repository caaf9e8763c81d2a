// Which searcher serves a search on a connection of a kind, set up with the data module's
// components.
#pragma once

#include "core/search/GenericDBSearcher.h"
#include "core/session/ServerKind.h"

#include <cstdint>
#include <memory>

namespace dmo {
class TSQLServer;
}

enum TObjectSearch : std::uint8_t { osColumns, osProcedureNames, osProcedureText };

// The searcher for the trimmed text in DatabaseName, reading through OveltDM1's components and,
// on SQL Server, the connection's management server; null for the kinds that have none for the
// search (generic ODBC, Access, procedures on MySQL) and when the management server is needed
// but not there. The caller sets the options, runs it and takes its Results.
//   columns:    skMSSQL over ADO, skMSSQL7 through the management objects, skMySQL
//   procedures: skMSSQL and skMSSQL7 through the management objects
std::unique_ptr<TGenericDBSearcher> CreateSearcher(TObjectSearch Search, TServerKind Kind, const QString& SearchText,
                                                   const QString& DatabaseName, dmo::TSQLServer* SQLServer);
