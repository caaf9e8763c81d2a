// A source-code-control provider for the tests: it exports the provider interface, keeps the
// controlled files in <TAVLO_FAKE_SCC_DIR>/repo and appends one line per call to
// <TAVLO_FAKE_SCC_DIR>/calls.log ("Name|argument|..."). The environment steers it: a call's
// result comes from TAVLO_FAKE_SCC_<Name> (default 0), the project the user "chooses" in the
// project dialog from TAVLO_FAKE_SCC_PROJECT and TAVLO_FAKE_SCC_LOCALPATH. Built once more with
// TAVLO_FAKE_SCC_PARTIAL for a provider that exports only some of the entry points.
#include "platform/scc/SccInterface.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// One per SccInitialize; Open records whether a project is open in that context.
struct TContext {
    bool Open = false;
};

// A variable that is set but empty returns an empty text, which ResultOf treats like an unset one.
std::string Env(const char* name, const char* fallback = "")
{
    const char* v = std::getenv(name);
    return v ? v : fallback;
}

// With no directory set, files go under the current directory.
fs::path Dir()
{
    return fs::path(Env("TAVLO_FAKE_SCC_DIR", "."));
}

// An unset or empty variable gives the fallback; otherwise the text goes through atoi, so
// TAVLO_FAKE_SCC_SccGet=-1 yields -1 and non-numeric text yields 0.
SccResult ResultOf(const char* call, SccResult fallback = SCC_OK)
{
    const std::string v = Env((std::string("TAVLO_FAKE_SCC_") + call).c_str());
    return v.empty() ? fallback : static_cast<SccResult>(std::atoi(v.c_str()));
}

void Log(const std::string& line)
{
    // The log is reopened in append mode on every call, so lines accumulate until the file is
    // removed; binary mode writes "\n" unchanged.
    std::ofstream out(Dir() / "calls.log", std::ios::app | std::ios::binary);
    out << line << "\n";
}

[[maybe_unused]] std::string Files(SccLong count, const char** names)
{
    std::string s;
    for (SccLong i = 0; i < count; ++i)
        s += (i ? ";" : "") + std::string(names[i]);
    return s;
}

[[maybe_unused]] void Put(char* buffer, std::size_t size, const std::string& text)
{
    // At most size - 1 characters are copied and the buffer is always terminated, so a longer text
    // is cut.
    std::strncpy(buffer, text.c_str(), size - 1);
    buffer[size - 1] = '\0';
}

[[maybe_unused]] fs::path Stored(const char* file)
{
    // Only the file-name part is kept, so files with the same name in different folders share one
    // stored copy.
    return Dir() / "repo" / fs::path(file).filename();
}

[[maybe_unused]] bool Copy(const fs::path& from, const fs::path& to)
{
    std::error_code e;
    // The error_code overloads report a failure through the return value instead of throwing.
    if (!fs::exists(from, e))
        return false;
    fs::create_directories(to.parent_path(), e);
    // An existing target is overwritten.
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, e);
}

[[maybe_unused]] std::string Text(const fs::path& file)
{
    // A missing file reads as empty, so SccDiff reports two missing files as "same".
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Logs the call, takes its result and, on success, moves the files into the store (in) or out of it.
[[maybe_unused]] SccResult Transfer(const char* call, const std::string& arguments, SccLong count, const char** names,
                                    bool in)
{
    // The log line reads like "SccAdd|a.sql;b.sql|comment|0".
    Log(std::string(call) + "|" + Files(count, names) + arguments);
    const SccResult r = ResultOf(call);
    // Files are copied only when the configured result is success; a failed copy is ignored and
    // the result is still returned.
    if (r == SCC_OK)
        for (SccLong i = 0; i < count; ++i)
            in ? Copy(names[i], Stored(names[i])) : Copy(Stored(names[i]), names[i]);
    return r;
}

} // namespace

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT SccLong SccGetVersion()
{
    Log("SccGetVersion");
    return 0x00010002;
}

FAKE_EXPORT SccResult SccInitialize(void** context, SccWindow, const char* callerName, char* sccName,
                                    SccLong* capabilities, char* auxPathLabel, SccLong* checkoutCommentLen,
                                    SccLong* commentLen)
{
    Log(std::string("SccInitialize|") + callerName);
    *context = new TContext;
    Put(sccName, SCC_NAME_SIZE, Env("TAVLO_FAKE_SCC_NAME", "Fake Provider"));
    Put(auxPathLabel, SCC_PATH_SIZE, "Fake Server");
    *capabilities = 0x1234;
    *checkoutCommentLen = 60;
    *commentLen = 120;
    // The output buffers are filled even when the configured result reports a failure.
    return ResultOf("SccInitialize");
}

FAKE_EXPORT SccResult SccUninitialize(void* context)
{
    Log("SccUninitialize");
    delete static_cast<TContext*>(context);
    return SCC_OK;
}

#ifndef TAVLO_FAKE_SCC_PARTIAL

FAKE_EXPORT SccResult SccGetProjPath(void*, SccWindow, char* user, char* projectName, char* localPath,
                                     char* auxProjPath, SccBool allowChangePath, SccBool* isNew)
{
    Log(std::string("SccGetProjPath|") + user + "|" + projectName + "|" + std::to_string(allowChangePath));
    // The user's choice in the provider's dialog.
    Put(projectName, SCC_PATH_SIZE, Env("TAVLO_FAKE_SCC_PROJECT"));
    Put(localPath, SCC_PATH_SIZE, Env("TAVLO_FAKE_SCC_LOCALPATH"));
    Put(auxProjPath, SCC_PATH_SIZE, "Fake Server");
    *isNew = 0;
    return ResultOf("SccGetProjPath");
}

FAKE_EXPORT SccResult SccOpenProject(void* context, SccWindow, char* user, char* projectName, const char* localProjPath,
                                     char* auxProjPath, const char* comment, SccTextOutProc, SccLong flags)
{
    Log(std::string("SccOpenProject|") + user + "|" + projectName + "|" + localProjPath + "|" + auxProjPath + "|" +
        comment + "|" + std::to_string(flags));
    auto* c = static_cast<TContext*>(context);
    // A second open without a close fails without consulting the environment.
    if (c->Open)
        return SCC_E_PROJECTALREADYOPEN;
    const SccResult r = ResultOf("SccOpenProject");
    // The project counts as open only when the configured result is success.
    c->Open = r == SCC_OK;
    return r;
}

FAKE_EXPORT SccResult SccCloseProject(void* context)
{
    Log("SccCloseProject");
    auto* c = static_cast<TContext*>(context);
    if (!c->Open)
        return SCC_E_PROJNOTOPEN;
    // The project is marked closed before the configured result is read, so even a failing close
    // leaves it closed.
    c->Open = false;
    return ResultOf("SccCloseProject");
}

FAKE_EXPORT SccResult SccAdd(void*, SccWindow, SccLong count, const char** names, const char* comment, SccLong* flags,
                             SccCommandOptions*)
{
    // Only the first file's flag is logged.
    return Transfer("SccAdd", "|" + std::string(comment) + "|" + std::to_string(flags[0]), count, names, true);
}

FAKE_EXPORT SccResult SccGet(void*, SccWindow, SccLong count, const char** names, SccLong flags, SccCommandOptions*)
{
    return Transfer("SccGet", "|" + std::to_string(flags), count, names, false);
}

FAKE_EXPORT SccResult SccCheckout(void*, SccWindow, SccLong count, const char** names, const char* comment,
                                  SccLong flags, SccCommandOptions*)
{
    return Transfer("SccCheckout", "|" + std::string(comment) + "|" + std::to_string(flags), count, names, false);
}

FAKE_EXPORT SccResult SccCheckin(void*, SccWindow, SccLong count, const char** names, const char* comment,
                                 SccLong flags, SccCommandOptions*)
{
    return Transfer("SccCheckin", "|" + std::string(comment) + "|" + std::to_string(flags), count, names, true);
}

FAKE_EXPORT SccResult SccDiff(void*, SccWindow, const char* fileName, SccLong flags, SccCommandOptions*)
{
    // The comparison is only logged; the returned result comes from the environment alone.
    const bool same = Text(fileName) == Text(Stored(fileName));
    Log(std::string("SccDiff|") + fileName + "|" + std::to_string(flags) + "|" + (same ? "same" : "different"));
    return ResultOf("SccDiff");
}

FAKE_EXPORT SccResult SccRunScc(void*, SccWindow, SccLong count, const char** names)
{
    // A null name list is logged as "none".
    Log("SccRunScc|" + std::to_string(count) + "|" + (names ? "names" : "none"));
    return ResultOf("SccRunScc");
}

#endif
