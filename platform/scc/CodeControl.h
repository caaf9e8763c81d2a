// The source-code-control provider: a shared library found through the settings store, loaded
// once and called through its C entry points. Every call runs in the GUI thread.
#pragma once

#include "platform/SysUtils.h"
#include "platform/scc/SccInterface.h"

#include <QString>
#include <QStringList>

#include <array>

// A provider call that returned a negative code; the message names the code.
class ECodeControlException : public Exception {
public:
    explicit ECodeControlException(SccResult code);
    static QString MessageOf(SccResult code);
    SccResult Code;
};

class TCodeControl {
public:
    // Reads the provider's path and binds the library found there (nothing when there is none).
    TCodeControl(const QString& UserName, SccWindow WindowHandle);
    ~TCodeControl();
    TCodeControl(const TCodeControl&) = delete;
    TCodeControl& operator=(const TCodeControl&) = delete;

    // The value "SCCServerPath" of HKLM "SOFTWARE\Microsoft\SourceSafe"; empty when not there.
    static QString ReadProviderPath();

    // Raises ECodeControlException for a negative code.
    void Initialize(const QString& CallerName);
    SccLong GetVersion();
    SccResult GetProjPath(const QString& User, const QString& Project, bool AllowChangePath, bool& New);
    SccResult OpenProject(const QString& Project, const QString& LocalPath);
    SccResult CloseProject();
    // Checkout, Add and Get raise ECodeControlException for a negative code; Checkin does not.
    SccResult Checkout(const QStringList& Files, const QString& Comment);
    SccResult Checkin(const QStringList& Files, const QString& Comment);
    SccResult Add(const QStringList& Files, const QString& Comment);
    // Options: bit 1 all files, bit 2 recursive.
    SccResult Get(const QStringList& Files, int Options);
    SccResult Diff(const QString& FileName);
    SccResult RunScc();

    QString ProviderName() const;
    QString AuxPathLabel() const;
    QString UserName() const;
    QString LocalPath() const;
    QString ProjectName() const;
    QString DllPath() const { return FDllPath; }
    // Why loading the library failed; empty when it loaded or was never tried.
    QString LoadError() const { return FLoadError; }
    bool Loaded() const { return FDllHandle != nullptr; }
    bool Initialized() const { return FInitialized; }
    SccLong Capabilities() const { return FCapabilities; }
    SccLong CheckoutCommentLen() const { return FCheckoutCommentLen; }
    SccLong CommentLen() const { return FCommentLen; }

private:
    template <int N> using TBuffer = std::array<char, N>;
    void BindProvider(const QString& UserName);
    void Uninitialize();

    void* FDllHandle = nullptr;
    SccWindow FWindowHandle = nullptr;
    QString FDllPath;
    QString FLoadError;
    bool FInitialized = false;
    void* FContext = nullptr;
    TBuffer<SCC_NAME_SIZE> FCallerName{};
    TBuffer<SCC_NAME_SIZE> FProviderName{};
    SccLong FCapabilities = 0;
    TBuffer<SCC_PATH_SIZE> FAuxPath{};
    SccLong FCheckoutCommentLen = 0;
    SccLong FCommentLen = 0;
    TBuffer<SCC_NAME_SIZE> FUserName{};
    TBuffer<SCC_PATH_SIZE> FProjectName{};
    TBuffer<SCC_PATH_SIZE> FLocalPath{};
    TBuffer<SCC_PATH_SIZE> FAuxProjPath{};
};
