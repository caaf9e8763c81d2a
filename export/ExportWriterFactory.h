// The one place that knows every writer: the component asks it for the writer of a type.
#pragma once

#include "export/ExportComponent.h"

#include <QString>

#include <memory>

class TCustomExport;

// Creates the writer for a type; raises when it cannot be created (EExportAbort when the source
// is not valid).
std::unique_ptr<TCustomExport> CreateExportWriter(TExportXComponent* source, TExportType type, const QString& fileName);
