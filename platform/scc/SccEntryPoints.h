// The entry points bound from the provider library, shared by every TCodeControl; empty until a
// provider is bound and for every function it does not export.
#pragma once

#include "platform/scc/SccInterface.h"

extern SccGetVersionProc SccGetVersion;
extern SccInitializeProc SccInitialize;
extern SccUninitializeProc SccUninitialize;
extern SccGetProjPathProc SccGetProjPath;
extern SccOpenProjectProc SccOpenProject;
extern SccCloseProjectProc SccCloseProject;
extern SccCheckoutProc SccCheckout;
extern SccCheckinProc SccCheckin;
extern SccDiffProc SccDiff;
extern SccHistoryProc SccHistory;
extern SccPropertiesProc SccProperties;
extern SccRunSccProc SccRunScc;
extern SccUncheckoutProc SccUncheckout;
extern SccAddProc SccAdd;
extern SccRemoveProc SccRemove;
extern SccRenameProc SccRename;
extern SccGetProc SccGet;
