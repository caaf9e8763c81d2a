// The provider wrapper against the test provider library: binding through the settings store,
// the arguments each call hands over, the result codes and their messages, and a provider that
// is missing or exports only part of the interface.
#include "platform/scc/CodeControl.h"

#include "tests/support/FakeScc.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Shorthand turning a UTF-8 literal into a QString.
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// Each test gets its own temporary environment for the settings store and a fresh TFakeScc, whose
// Calls() lists what the provider received.
class CodeControl : public ::testing::Test {
protected:
    TempEnvironment FEnv;
    TFakeScc FScc;
};

TEST_F(CodeControl, BindsTheRegisteredProviderAndInitializesIt)
{
    // Register stores the test provider's path, which a TCodeControl constructed with an empty
    // user and no parent then finds and loads.
    TFakeScc::Register();
    {
        TCodeControl scc(QString(), nullptr);
        EXPECT_EQ(scc.DllPath(), S(TAVLO_FAKE_SCC_PROVIDER));
        ASSERT_TRUE(scc.Loaded());
        EXPECT_EQ(scc.GetVersion(), 0x00010002);
        scc.Initialize(S("tavlo"));
        EXPECT_TRUE(scc.Initialized());
        EXPECT_EQ(scc.ProviderName(), S("Fake Provider"));
        EXPECT_EQ(scc.AuxPathLabel(), S("Fake Server"));
        EXPECT_EQ(scc.Capabilities(), 0x1234);
        EXPECT_EQ(scc.CheckoutCommentLen(), 60);
        EXPECT_EQ(scc.CommentLen(), 120);
        EXPECT_EQ(scc.UserName(), QString());
    }
    EXPECT_EQ(FScc.Calls(), (QStringList{S("SccGetVersion"), S("SccInitialize|tavlo"), S("SccUninitialize")}));
}

TEST_F(CodeControl, EachCallHandsOverItsArguments)
{
    TFakeScc::Register();
    TCodeControl scc(S("ann"), nullptr);
    scc.Initialize(S("tavlo"));
    // Cleared so the version and initialize calls made so far do not show up in the per-call
    // checks.
    FScc.ClearCalls();
    const QStringList two{S("/w/p one"), S("/w/p2")};
    struct Case {
        std::function<SccResult()> Call;
        const char* Logged;
    };
    // Each entry is logged as the call name and its arguments split by '|', with file lists joined
    // by ';'. OpenProject also hands over the user "ann" given to the constructor, and Get passes
    // its second argument through unchanged, 0 to 3.
    const std::vector<Case> cases = {
        {[&] { return scc.OpenProject(S("$/shop"), S("/w")); }, "SccOpenProject|ann|$/shop|/w| ||0"},
        {[&] { return scc.Checkout(two, S("Tavlo Checkout")); }, "SccCheckout|/w/p one;/w/p2|Tavlo Checkout|0"},
        {[&] { return scc.Checkin(two, S("Tavlo Checkin")); }, "SccCheckin|/w/p one;/w/p2|Tavlo Checkin|0"},
        {[&] { return scc.Add({S("/w/p")}, S("Added")); }, "SccAdd|/w/p|Added|0"},
        {[&] { return scc.Get({S("/w/p")}, 0); }, "SccGet|/w/p|0"},
        {[&] { return scc.Get({S("/w/p")}, 1); }, "SccGet|/w/p|1"},
        {[&] { return scc.Get({S("/w/p")}, 2); }, "SccGet|/w/p|2"},
        {[&] { return scc.Get({S("/w/p")}, 3); }, "SccGet|/w/p|3"},
        {[&] { return scc.Diff(S("/w/p")); }, "SccDiff|/w/p|0|same"},
        {[&] { return scc.RunScc(); }, "SccRunScc|0|none"},
        {[&] { return scc.CloseProject(); }, "SccCloseProject"},
    };
    for (const Case& c : cases) {
        FScc.ClearCalls();
        EXPECT_EQ(c.Call(), SCC_OK) << c.Logged;
        EXPECT_EQ(FScc.Calls(), QStringList{S(c.Logged)});
    }

    // The project dialog fills the project, the folder and the auxiliary path.
    FScc.ChooseProject(S("$/chosen"), S("/w/chosen"));
    bool isNew = true;
    EXPECT_EQ(scc.GetProjPath(S("bob"), QString(), true, isNew), SCC_OK);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(scc.ProjectName(), S("$/chosen"));
    EXPECT_EQ(scc.LocalPath(), S("/w/chosen"));
    EXPECT_EQ(scc.UserName(), S("bob"));
    EXPECT_EQ(FScc.Calls().last(), S("SccGetProjPath|bob||1"));
}

TEST_F(CodeControl, TextsAreCutToFitTheProvidersBuffers)
{
    TFakeScc::Register();
    // A 40-letter user name is cut to 31 letters.
    TCodeControl scc(QString(40, QLatin1Char('u')), nullptr);
    EXPECT_EQ(scc.UserName(), QString(31, QLatin1Char('u')));
    scc.Initialize(S("tavlo"));
    // Two bytes per letter: a cut must not split one.
    const QString project = QString(200, QChar(0xE9));
    // Both texts end up at 300 bytes: 150 two-byte letters of the project and 300 letters of the
    // folder.
    scc.OpenProject(project, QString(350, QLatin1Char('p')));
    EXPECT_EQ(scc.ProjectName(), QString(150, QChar(0xE9)));
    EXPECT_EQ(scc.LocalPath(), QString(300, QLatin1Char('p')));
}

TEST_F(CodeControl, NegativeCodesRaiseWhereTheCallsSaySo)
{
    TFakeScc::Register();
    TCodeControl scc(QString(), nullptr);
    // A result of -1 from SccInitialize makes Initialize raise with that code and its message and
    // leaves Initialized false. Once the result is reset, a second Initialize succeeds.
    FScc.SetResult("SccInitialize", -1);
    try {
        scc.Initialize(S("tavlo"));
        ADD_FAILURE() << "no exception";
    } catch (const ECodeControlException& e) {
        EXPECT_EQ(e.Code, -1);
        EXPECT_EQ(e.Message(), S("Initialization failed."));
    }
    EXPECT_FALSE(scc.Initialized());
    FScc.SetResult("SccInitialize", 0);
    scc.Initialize(S("tavlo"));

    struct Raising {
        const char* Call;
        int Code;
        std::function<SccResult()> Run;
    };
    // Checkout, Add and Get raise on a negative result, carrying the provider's code.
    const std::vector<Raising> raising = {
        {"SccCheckout", -6, [&] { return scc.Checkout({S("/w/p")}, S("c")); }},
        {"SccAdd", -3, [&] { return scc.Add({S("/w/p")}, S("c")); }},
        {"SccGet", -2, [&] { return scc.Get({S("/w/p")}, 0); }},
    };
    for (const Raising& r : raising) {
        FScc.SetResult(r.Call, r.Code);
        try {
            r.Run();
            ADD_FAILURE() << r.Call << " did not raise";
        } catch (const ECodeControlException& e) {
            EXPECT_EQ(e.Code, r.Code) << r.Call;
        }
    }
    // These hand the code back.
    FScc.SetResult("SccCheckin", -4);
    EXPECT_EQ(scc.Checkin({S("/w/p")}, S("c")), -4);
    FScc.SetResult("SccDiff", -11);
    EXPECT_EQ(scc.Diff(S("/w/p")), -11);
    FScc.SetResult("SccRunScc", 3);
    EXPECT_EQ(scc.RunScc(), 3);

    // Codes without their own message, such as -7 and -99, fall back to "Unknown error."
    const std::vector<std::pair<int, const char*>> messages = {
        {-1, "Initialization failed."}, {-2, "Unknown project."},       {-3, "Could not create project."},
        {-4, "Not checked out."},       {-5, "Already checked out."},   {-6, "Files is locked."},
        {-22, "Project already open."}, {-23, "Project syntax error."}, {-25, "Project not open."},
        {-7, "Unknown error."},         {-99, "Unknown error."},
    };
    for (const auto& [code, text] : messages)
        EXPECT_EQ(ECodeControlException::MessageOf(code), S(text)) << code;
}

// With nothing registered, a missing file or a file that is not a library, nothing loads. DllPath
// echoes what was registered, and LoadError is set only when there was a path to try. Every call
// then returns 0, and Initialize neither raises nor sets Initialized.
TEST_F(CodeControl, WithoutAProviderNothingIsCalled)
{
    struct Case {
        const char* What;
        QString Registered; // empty: nothing registered
        bool LoadError;
    };
    const QString notALibrary = FEnv.WriteFile(S("provider.so"), "not a library");
    const std::vector<Case> cases = {
        {"nothing registered", QString(), false},
        {"missing file", FEnv.WorkDir() + S("/none.so"), true},
        {"not a library", notALibrary, true},
    };
    for (const Case& c : cases) {
        if (!c.Registered.isEmpty())
            TFakeScc::Register(c.Registered);
        TCodeControl scc(QString(), nullptr);
        EXPECT_FALSE(scc.Loaded()) << c.What;
        EXPECT_EQ(scc.DllPath(), c.Registered) << c.What;
        EXPECT_EQ(scc.LoadError().isEmpty(), !c.LoadError) << c.What;
        scc.Initialize(S("tavlo"));
        EXPECT_FALSE(scc.Initialized());
        bool isNew = false;
        EXPECT_EQ(scc.GetVersion(), 0);
        EXPECT_EQ(scc.GetProjPath(QString(), QString(), true, isNew), 0);
        EXPECT_EQ(scc.OpenProject(S("p"), S("/w")), 0);
        EXPECT_EQ(scc.Checkout({S("/w/p")}, S("c")), 0);
        EXPECT_EQ(scc.Get({S("/w/p")}, 0), 0);
        EXPECT_EQ(scc.RunScc(), 0);
    }
    // Checked across all three cases: no call reached the provider.
    EXPECT_TRUE(FScc.Calls().isEmpty());
}

// The partial provider loads and initializes, but the calls to entry points it does not export
// return 0 without raising. This holds even for Checkout, which is set to answer -6, and no call
// is logged.
TEST_F(CodeControl, EntryPointsTheProviderLacksReturnZero)
{
    TFakeScc::Register(S(TAVLO_FAKE_SCC_PARTIAL_PROVIDER));
    TCodeControl scc(QString(), nullptr);
    ASSERT_TRUE(scc.Loaded());
    scc.Initialize(S("tavlo"));
    EXPECT_TRUE(scc.Initialized());
    FScc.ClearCalls();
    FScc.SetResult("SccCheckout", -6);
    bool isNew = false;
    EXPECT_EQ(scc.GetProjPath(QString(), QString(), true, isNew), 0);
    EXPECT_EQ(scc.OpenProject(S("p"), S("/w")), 0);
    EXPECT_EQ(scc.Checkout({S("/w/p")}, S("c")), 0);
    EXPECT_EQ(scc.Checkin({S("/w/p")}, S("c")), 0);
    EXPECT_EQ(scc.Add({S("/w/p")}, S("c")), 0);
    EXPECT_EQ(scc.Get({S("/w/p")}, 0), 0);
    EXPECT_EQ(scc.Diff(S("/w/p")), 0);
    EXPECT_EQ(scc.RunScc(), 0);
    EXPECT_EQ(scc.CloseProject(), 0);
    EXPECT_TRUE(FScc.Calls().isEmpty());
}

} // namespace
