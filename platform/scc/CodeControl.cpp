/*
 * Wraps a source-code-control provider library behind one object. The constructor reads the
 * library's path from the settings store, loads it with dlopen and binds its entry points into the
 * process-wide pointers from SccEntryPoints.h. Initialize must succeed before project and file
 * calls can reach a working provider context, and the destructor uninitializes only then. The
 * object keeps the user, project and path strings in fixed zero-terminated buffers that the
 * provider reads and may overwrite, so values filled by GetProjPath flow into OpenProject. Most
 * calls return the provider's code unchanged; Initialize, Checkout, Add and Get throw
 * ECodeControlException when it is negative.
 */
#include "platform/scc/CodeControl.h"

#include "platform/Registry.h"
#include "platform/scc/SccEntryPoints.h"

#include <QFile>

#include <dlfcn.h>

#include <cstring>
#include <vector>

// Each object that loads a library rebinds all of these, so the latest one wins for every object
// in the process.
SccGetVersionProc SccGetVersion = nullptr;
SccInitializeProc SccInitialize = nullptr;
SccUninitializeProc SccUninitialize = nullptr;
SccGetProjPathProc SccGetProjPath = nullptr;
SccOpenProjectProc SccOpenProject = nullptr;
SccCloseProjectProc SccCloseProject = nullptr;
SccCheckoutProc SccCheckout = nullptr;
SccCheckinProc SccCheckin = nullptr;
SccDiffProc SccDiff = nullptr;
SccHistoryProc SccHistory = nullptr;
SccPropertiesProc SccProperties = nullptr;
SccRunSccProc SccRunScc = nullptr;
SccUncheckoutProc SccUncheckout = nullptr;
SccAddProc SccAdd = nullptr;
SccRemoveProc SccRemove = nullptr;
SccRenameProc SccRename = nullptr;
SccGetProc SccGet = nullptr;

namespace {

// The text into a fixed provider buffer: cut to fit with its terminating zero, never inside a
// UTF-8 sequence.
template <std::size_t N> void CopyText(std::array<char, N>& buffer, const QString& text)
{
    QByteArray bytes = text.toUtf8();
    // N - 1 leaves room for the zero; for N = 32 at most 31 bytes are kept.
    if (bytes.size() > static_cast<qsizetype>(N) - 1) {
        qsizetype cut = static_cast<qsizetype>(N) - 1;
        // A byte 10xxxxxx continues a UTF-8 sequence: with 30 ASCII bytes and a three-byte
        // character at 30..32, index 31 is a continuation, so cut steps back to 30, the lead byte,
        // and the whole character is dropped.
        while (cut > 0 && (static_cast<unsigned char>(bytes.at(cut)) & 0xC0) == 0x80)
            --cut;
        bytes.truncate(cut);
    }
    // Zeroing the whole buffer terminates the text and clears anything a longer earlier value left
    // behind.
    buffer.fill('\0');
    std::memcpy(buffer.data(), bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// What the provider left in a buffer, up to its first zero or the buffer's end.
template <std::size_t N> QString TextOf(const std::array<char, N>& buffer)
{
    // strnlen stops at N, so a buffer the provider filled with no zero is read without running
    // past its end.
    return QString::fromUtf8(buffer.data(), static_cast<qsizetype>(strnlen(buffer.data(), N)));
}

// File names as zero-terminated strings for the length of one call.
class TFileNames {
public:
    explicit TFileNames(const QStringList& files)
    {
        for (const QString& f : files)
            FBytes.push_back(QFile::encodeName(f));
        // The pointers are taken only after FBytes has stopped growing, so they point into its
        // final elements; they stay valid while this object lives.
        for (const QByteArray& b : FBytes)
            FPointers.push_back(b.constData());
    }
    SccLong Count() const { return static_cast<SccLong>(FPointers.size()); }
    // An empty list gives a null array with a count of 0.
    const char** Names() { return FPointers.empty() ? nullptr : FPointers.data(); }

private:
    std::vector<QByteArray> FBytes;
    std::vector<const char*> FPointers;
};

template <typename P> void Bind(void* handle, P& proc, const char* name)
{
    // dlsym yields null for a symbol the library does not export, which leaves that entry point
    // empty; each caller checks its pointer before use.
    proc = reinterpret_cast<P>(dlsym(handle, name));
}

SccResult Raising(SccResult code)
{
    // Zero and positive codes pass through; only negative ones throw.
    if (code < 0)
        throw ECodeControlException(code);
    return code;
}

} // namespace

ECodeControlException::ECodeControlException(SccResult code) : Exception(MessageOf(code)), Code(code) {}

QString ECodeControlException::MessageOf(SccResult code)
{
    // Any negative code not listed here gets the generic message.
    switch (code) {
    case SCC_E_INITIALIZEFAILED: return QStringLiteral("Initialization failed.");
    case SCC_E_UNKNOWNPROJECT: return QStringLiteral("Unknown project.");
    case SCC_E_COULDNOTCREATEPROJECT: return QStringLiteral("Could not create project.");
    case SCC_E_NOTCHECKEDOUT: return QStringLiteral("Not checked out.");
    case SCC_E_ALREADYCHECKEDOUT: return QStringLiteral("Already checked out.");
    case SCC_E_FILEISLOCKED: return QStringLiteral("Files is locked.");
    case SCC_E_PROJECTALREADYOPEN: return QStringLiteral("Project already open.");
    case SCC_E_PROJSYNTAXERR: return QStringLiteral("Project syntax error.");
    case SCC_E_PROJNOTOPEN: return QStringLiteral("Project not open.");
    default: return QStringLiteral("Unknown error.");
    }
}

TCodeControl::TCodeControl(const QString& UserName, SccWindow WindowHandle) : FWindowHandle(WindowHandle)
{
    // The path must be read first, because BindProvider loads whatever FDllPath holds.
    FDllPath = ReadProviderPath();
    BindProvider(UserName);
}

TCodeControl::~TCodeControl()
{
    // Only ends the provider session; the library itself stays loaded.
    Uninitialize();
}

QString TCodeControl::ReadProviderPath()
{
    try {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        if (reg.OpenKeyReadOnly(QStringLiteral("SOFTWARE\\Microsoft\\SourceSafe")) &&
            reg.ValueExists(QStringLiteral("SCCServerPath")))
            return reg.ReadString(QStringLiteral("SCCServerPath"));
    } catch (const Exception&) {
        // An unreadable store or a value of another kind: no provider.
    }
    // An empty path means no provider: the object stays unloaded and every call falls back to its
    // default result.
    return QString();
}

void TCodeControl::BindProvider(const QString& UserName)
{
    if (!FDllPath.isEmpty()) {
        // Never unloaded: the shared entry points must stay valid for every later object.
        FDllHandle = dlopen(QFile::encodeName(FDllPath).constData(), RTLD_NOW | RTLD_LOCAL);
        // On failure FLoadError holds dlerror's text, or a fixed message if dlerror gives none.
        if (!FDllHandle) {
            const char* why = dlerror();
            FLoadError = why ? QString::fromLocal8Bit(why) : QStringLiteral("The library cannot be loaded.");
        }
    }
    // Without a handle the shared pointers keep whatever an earlier object bound.
    if (FDllHandle) {
        Bind(FDllHandle, SccGetVersion, "SccGetVersion");
        Bind(FDllHandle, SccInitialize, "SccInitialize");
        Bind(FDllHandle, SccUninitialize, "SccUninitialize");
        Bind(FDllHandle, SccGetProjPath, "SccGetProjPath");
        Bind(FDllHandle, SccOpenProject, "SccOpenProject");
        Bind(FDllHandle, SccCloseProject, "SccCloseProject");
        Bind(FDllHandle, SccCheckout, "SccCheckout");
        Bind(FDllHandle, SccCheckin, "SccCheckin");
        Bind(FDllHandle, SccDiff, "SccDiff");
        Bind(FDllHandle, SccHistory, "SccHistory");
        Bind(FDllHandle, SccProperties, "SccProperties");
        Bind(FDllHandle, SccRunScc, "SccRunScc");
        Bind(FDllHandle, SccUncheckout, "SccUncheckout");
        Bind(FDllHandle, SccAdd, "SccAdd");
        Bind(FDllHandle, SccRemove, "SccRemove");
        Bind(FDllHandle, SccRename, "SccRename");
        Bind(FDllHandle, SccGet, "SccGet");
    }
    // Stored even when no library is loaded, so UserName() still reports it and OpenProject passes
    // it on.
    CopyText(FUserName, UserName);
}

void TCodeControl::Uninitialize()
{
    // SccUninitialize runs only after a successful Initialize.
    if (FDllHandle && FInitialized && SccUninitialize)
        SccUninitialize(FContext);
    FInitialized = false;
}

void TCodeControl::Initialize(const QString& CallerName)
{
    // Without a provider this returns silently and FInitialized stays false.
    if (!FDllHandle || !SccInitialize)
        return;
    CopyText(FCallerName, CallerName);
    const SccResult code = SccInitialize(&FContext, FWindowHandle, FCallerName.data(), FProviderName.data(),
                                         &FCapabilities, FAuxPath.data(), &FCheckoutCommentLen, &FCommentLen);
    // The provider may have filled a buffer to its end.
    FProviderName.back() = '\0';
    FAuxPath.back() = '\0';
    // Set before Raising so Initialized() is accurate even when a negative code throws.
    FInitialized = code == SCC_OK;
    Raising(code);
}

SccLong TCodeControl::GetVersion()
{
    // Gives 0 when no provider or entry point is bound.
    return FDllHandle && SccGetVersion ? SccGetVersion() : 0;
}

SccResult TCodeControl::GetProjPath(const QString& User, const QString& Project, bool AllowChangePath, bool& New)
{
    if (!FDllHandle || !SccGetProjPath)
        return 0;
    CopyText(FUserName, User);
    CopyText(FProjectName, Project);
    // isNew goes in with the caller's value and comes back with the provider's.
    SccBool isNew = New ? 1 : 0;
    const SccResult code = SccGetProjPath(FContext, FWindowHandle, FUserName.data(), FProjectName.data(),
                                          FLocalPath.data(), FAuxPath.data(), AllowChangePath ? 1 : 0, &isNew);
    // The provider may write into all four buffers; each is terminated at its last byte
    // afterwards.
    FUserName.back() = FProjectName.back() = FLocalPath.back() = FAuxPath.back() = '\0';
    New = isNew != 0;
    return code;
}

SccResult TCodeControl::OpenProject(const QString& Project, const QString& LocalPath)
{
    if (!FDllHandle || !SccOpenProject)
        return 0;
    // The auxiliary project path buffer is reset to a single space before each open.
    CopyText(FAuxProjPath, QStringLiteral(" "));
    CopyText(FProjectName, Project);
    CopyText(FLocalPath, LocalPath);
    // Passes the user name left by the constructor or GetProjPath, an empty comment, no
    // text-output callback and no flags.
    const SccResult code = SccOpenProject(FContext, FWindowHandle, FUserName.data(), FProjectName.data(),
                                          FLocalPath.data(), FAuxProjPath.data(), "", nullptr, 0);
    FUserName.back() = FProjectName.back() = FAuxProjPath.back() = '\0';
    return code;
}

SccResult TCodeControl::CloseProject()
{
    return FDllHandle && SccCloseProject ? SccCloseProject(FContext) : 0;
}

SccResult TCodeControl::Checkout(const QStringList& Files, const QString& Comment)
{
    if (!FDllHandle || !SccCheckout)
        return 0;
    TFileNames names(Files);
    const QByteArray comment = Comment.toUtf8();
    // names and comment live until the end of the statement, so the pointers stay valid for the
    // whole provider call.
    return Raising(SccCheckout(FContext, FWindowHandle, names.Count(), names.Names(), comment.constData(), 0, nullptr));
}

SccResult TCodeControl::Checkin(const QStringList& Files, const QString& Comment)
{
    if (!FDllHandle || !SccCheckin)
        return 0;
    TFileNames names(Files);
    const QByteArray comment = Comment.toUtf8();
    return SccCheckin(FContext, FWindowHandle, names.Count(), names.Names(), comment.constData(), 0, nullptr);
}

SccResult TCodeControl::Add(const QStringList& Files, const QString& Comment)
{
    if (!FDllHandle || !SccAdd)
        return 0;
    TFileNames names(Files);
    const QByteArray comment = Comment.toUtf8();
    // One SCC_FILETYPE_AUTO entry per file; an empty list passes a null array.
    std::vector<SccLong> types(static_cast<std::size_t>(Files.size()), SCC_FILETYPE_AUTO);
    return Raising(SccAdd(FContext, FWindowHandle, names.Count(), names.Names(), comment.constData(),
                          types.empty() ? nullptr : types.data(), nullptr));
}

SccResult TCodeControl::Get(const QStringList& Files, int Options)
{
    if (!FDllHandle || !SccGet)
        return 0;
    SccLong flags = 0;
    // Options = 3 sets both bits and yields flags SCC_GET_ALL | SCC_GET_RECURSIVE = 3; higher bits
    // are ignored.
    if (Options & 1)
        flags |= SCC_GET_ALL;
    if (Options & 2)
        flags |= SCC_GET_RECURSIVE;
    TFileNames names(Files);
    return Raising(SccGet(FContext, FWindowHandle, names.Count(), names.Names(), flags, nullptr));
}

SccResult TCodeControl::Diff(const QString& FileName)
{
    if (!FDllHandle || !SccDiff)
        return 0;
    // File names go through QFile::encodeName, while comments are sent as UTF-8.
    const QByteArray name = QFile::encodeName(FileName);
    return SccDiff(FContext, FWindowHandle, name.constData(), 0, nullptr);
}

SccResult TCodeControl::RunScc()
{
    // Called with no files and a null list.
    return FDllHandle && SccRunScc ? SccRunScc(FContext, FWindowHandle, 0, nullptr) : 0;
}

QString TCodeControl::ProviderName() const
{
    // Reflects the last text the provider wrote during Initialize; empty before that.
    return TextOf(FProviderName);
}

QString TCodeControl::AuxPathLabel() const
{
    return TextOf(FAuxPath);
}

QString TCodeControl::UserName() const
{
    return TextOf(FUserName);
}

QString TCodeControl::LocalPath() const
{
    return TextOf(FLocalPath);
}

QString TCodeControl::ProjectName() const
{
    return TextOf(FProjectName);
}
