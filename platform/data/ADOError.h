// The messages of the driver and the server that an ADO connection keeps.
#pragma once

#include <QString>

// One message of the driver or the server: an error, or information such as PRINT output.
struct TADOError {
    QString Description; // the text without the "[vendor][driver]" prefixes
    QString SQLState;
    int NativeError = 0;
    QString Source; // the prefixes, e.g. "[unixODBC][FreeTDS][SQL Server]"
    bool Informational = false;
    bool Own = false; // the data layer's own word about the fetch (values cut short or not read)
};
