// The C interface a source-code-control provider library exports, and the entry points bound
// from it. A provider is any shared library that exports these functions by name with these
// signatures and the C calling convention; a missing one stays empty.
#pragma once

#include <cstdint>

extern "C" {

using SccResult = std::int32_t; // 0 is success, negative values are errors
using SccLong = std::int32_t;
using SccBool = std::int32_t;
using SccWindow = void*; // the caller's main window, for the provider's own dialogs
struct SccCommandOptions;
using SccTextOutProc = SccLong (*)(const char* message, std::uint32_t kind);

using SccGetVersionProc = SccLong (*)();
using SccInitializeProc = SccResult (*)(void** context, SccWindow window, const char* callerName, char* sccName,
                                        SccLong* capabilities, char* auxPathLabel, SccLong* checkoutCommentLen,
                                        SccLong* commentLen);
using SccUninitializeProc = SccResult (*)(void* context);
using SccGetProjPathProc = SccResult (*)(void* context, SccWindow window, char* user, char* projectName,
                                         char* localPath, char* auxProjPath, SccBool allowChangePath, SccBool* isNew);
using SccOpenProjectProc = SccResult (*)(void* context, SccWindow window, char* user, char* projectName,
                                         const char* localProjPath, char* auxProjPath, const char* comment,
                                         SccTextOutProc textOut, SccLong flags);
using SccCloseProjectProc = SccResult (*)(void* context);
using SccCheckoutProc = SccResult (*)(void* context, SccWindow window, SccLong fileCount, const char** fileNames,
                                      const char* comment, SccLong flags, SccCommandOptions* options);
using SccCheckinProc = SccCheckoutProc;
using SccDiffProc = SccResult (*)(void* context, SccWindow window, const char* fileName, SccLong flags,
                                  SccCommandOptions* options);
using SccHistoryProc = SccResult (*)(void* context, SccWindow window, SccLong fileCount, const char** fileNames,
                                     SccLong flags, SccCommandOptions* options);
using SccPropertiesProc = SccResult (*)(void* context, SccWindow window, const char* fileName);
using SccRunSccProc = SccResult (*)(void* context, SccWindow window, SccLong fileCount, const char** fileNames);
using SccUncheckoutProc = SccHistoryProc;
using SccAddProc = SccResult (*)(void* context, SccWindow window, SccLong fileCount, const char** fileNames,
                                 const char* comment, SccLong* flags, SccCommandOptions* options);
using SccRemoveProc = SccCheckoutProc;
using SccRenameProc = SccResult (*)(void* context, SccWindow window, const char* fileName, const char* newName);
using SccGetProc = SccHistoryProc;
}

// Result codes the workbench tells apart.
constexpr SccResult SCC_OK = 0;
constexpr SccResult SCC_E_INITIALIZEFAILED = -1;
constexpr SccResult SCC_E_UNKNOWNPROJECT = -2;
constexpr SccResult SCC_E_COULDNOTCREATEPROJECT = -3;
constexpr SccResult SCC_E_NOTCHECKEDOUT = -4;
constexpr SccResult SCC_E_ALREADYCHECKEDOUT = -5;
constexpr SccResult SCC_E_FILEISLOCKED = -6;
constexpr SccResult SCC_E_PROJECTALREADYOPEN = -22;
constexpr SccResult SCC_E_PROJSYNTAXERR = -23;
constexpr SccResult SCC_E_PROJNOTOPEN = -25;

constexpr SccLong SCC_FILETYPE_AUTO = 0;
constexpr SccLong SCC_GET_ALL = 1;
constexpr SccLong SCC_GET_RECURSIVE = 2;

// Buffer sizes the interface prescribes, the terminating zero included.
constexpr int SCC_NAME_SIZE = 32;
constexpr int SCC_PATH_SIZE = 301;
