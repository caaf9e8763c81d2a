// Remembered logins: the scrambler, the store under DBInfo and the one-time conversion of
// plain-text logins.
#include "core/connect/StoredLogins.h"

#include "core/util/SettingsKey.h"
#include "platform/Registry.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// Functions, not globals: SettingsKey is another unit's global and may not be made yet.
QString AliasKey()
{
    // The subkey that holds logins saved with the alias flag true. The deletion test reads here
    // when byAlias is true, and the conversion tests read here for the alias entries written by
    // PrepareOldSettings.
    return SettingsKey + QStringLiteral("\\DBInfo\\AliasInfo");
}
// The subkey for logins saved with the alias flag false. The stored value has the form user + "|"
// + EncryptPassword(password), as the first fixture test checks.
QString ServersKey()
{
    return SettingsKey + QStringLiteral("\\DBInfo\\Servers");
}
// The key that holds the EncryptVer marker. The conversion tests show that the question is asked
// only when this key exists and the marker is absent, and that the check never creates the key
// itself.
QString InitKey()
{
    return SettingsKey + QStringLiteral("\\Initialization");
}

// The full text of the conversion question. The tests compare it whole, so any change to the
// wording the store shows must be made here too.
const QString UpgradeQuestion = QStringLiteral(
    "Tavlo has detected that you have recently upgraded to a newer version of Tavlo.  This new version uses a "
    "different Encryption algorithm for storing your passwords.  The program can automatically encrypt your "
    "existing passwords in the new format now.  If you do not allow this auto-update, you must re-enter any "
    "saved User/Password Combinations.  Update Now?");

// Builds raw bytes from ints so that zero and high-bit bytes need no escapes in literals. Each int
// is narrowed to char, so 0xFF becomes the byte '\xff'.
QByteArray Bytes(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (int b : bytes)
        out.append(static_cast<char>(b));
    return out;
}

// ASSERT_TRUE inside a void helper only returns from the helper. A failed OpenKey is recorded, but
// the calling test goes on.
void WriteValue(const QString& key, const QString& name, const QString& data)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key, true));
    reg.WriteString(name, data);
    reg.CloseKey();
}

// The two marker strings keep a missing key, a missing value and a stored empty string apart. For
// example, an empty value comes back as QString(), while an absent one comes back as "<no value>".
QString ReadValue(const QString& key, const QString& name)
{
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(key))
        return QStringLiteral("<no key>");
    if (!reg.ValueExists(name))
        return QStringLiteral("<no value>");
    return reg.ReadString(name);
}

// FEnv is built before SetUp runs, so each test starts on its own settings. SetUp swaps in
// scripted dialogs, which record the messages shown and return queued answers.
class Logins : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The raw pointer is taken before the move because ownership passes to the dialog service.
        auto scripted = std::make_unique<TScriptedDialogs>();
        FDialogs = scripted.get();
        FOldDialogs = SetDialogService(std::move(scripted));
    }
    // Restoring the previous service releases the scripted one, so FDialogs must not be used after
    // TearDown.
    void TearDown() override { SetDialogService(std::move(FOldDialogs)); }

    TempEnvironment FEnv;
    TScriptedDialogs* FDialogs = nullptr;
    std::unique_ptr<TDialogService> FOldDialogs;
};

// Empty input gives empty output in both the byte form and the string form.
TEST(Scrambler, EmptyStaysEmpty)
{
    EXPECT_TRUE(EncryptPasswordBytes({}).isEmpty());
    EXPECT_TRUE(DecryptPasswordBytes({}).isEmpty());
    EXPECT_TRUE(EncryptPassword(QString()).isEmpty());
    EXPECT_TRUE(DecryptPassword(QString()).isEmpty());
}

// The cases cover zero bytes, high-bit bytes, bars, a length of 255 and a length of 1000.
TEST(Scrambler, RoundTripsBothWaysOnChosenBytes)
{
    const QByteArray cases[] = {
        QByteArray("a"),
        QByteArray("secret"),
        QByteArray("pass|word|"),
        Bytes({0}),
        Bytes({0, 0, 0, 0}),
        Bytes({0x80, 0x81, 0xFE, 0xFF}),
        Bytes({0xFF, 0, 0x7F, 0x80, 0x7C}),
        QByteArray(255, '\xAA'),
        QByteArray(1000, 'x'),
    };
    for (const QByteArray& plain : cases) {
        SCOPED_TRACE(plain.toHex().toStdString());
        const QByteArray scrambled = EncryptPasswordBytes(plain);
        // Scrambling keeps the length, so a scrambled password takes exactly as many bytes as the
        // plain one.
        EXPECT_EQ(scrambled.size(), plain.size());
        EXPECT_EQ(DecryptPasswordBytes(scrambled), plain);
        // Decrypting arbitrary bytes and then encrypting the result gives the input back, so each
        // direction undoes the other on any byte string.
        EXPECT_EQ(EncryptPasswordBytes(DecryptPasswordBytes(plain)), plain);
    }
}

TEST(Scrambler, RoundTripsBothWaysOnRandomBytes)
{
    // The fixed seed makes a failing input reproducible. There are 2000 rounds, with lengths from
    // 0 to 300 and every byte value possible.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> length(0, 300), byte(0, 255);
    for (int round = 0; round < 2000; ++round) {
        QByteArray plain(length(rng), '\0');
        for (char& c : plain)
            c = static_cast<char>(byte(rng));
        // ASSERT stops at the first failure instead of flooding the output, and it prints the
        // failing input in hex.
        ASSERT_EQ(DecryptPasswordBytes(EncryptPasswordBytes(plain)), plain) << plain.toHex().toStdString();
        ASSERT_EQ(EncryptPasswordBytes(DecryptPasswordBytes(plain)), plain) << plain.toHex().toStdString();
        // The stored text form keeps every scrambled byte, zero bytes included.
        const QString stored = QString::fromLatin1(plain);
        ASSERT_EQ(DecryptPassword(EncryptPassword(stored)), stored);
    }
}

TEST(Scrambler, ScrambledDiffersFromPlainAndIsFixed)
{
    // Stored logins depend on the constants: this pins them.
    EXPECT_NE(EncryptPasswordBytes("secret"), QByteArray("secret"));
    EXPECT_EQ(EncryptPasswordBytes("secret"), EncryptPasswordBytes("secret"));
    // Logins already saved can be read back only while this value holds. Changing the scrambling
    // constants changes this hex string.
    EXPECT_EQ(EncryptPasswordBytes("secret").toHex(), QByteArray("290b02839cfe"));
}

TEST(Scrambler, NonLatinPasswordsRoundTrip)
{
    // The set includes characters above Latin-1 and a bar, which must come back unchanged through
    // the string form.
    for (const QString& s : {QStringLiteral("pässwörd"), QStringLiteral("пароль"), QStringLiteral("密码|x")})
        EXPECT_EQ(DecryptPassword(EncryptPassword(s)), s);
}

// The user is the text before the first bar, and the password is the decrypted rest. Data without
// a bar yields two empty strings. For example, "sa|" + EncryptPassword("x|y") gives user "sa" and
// password "x|y", because later bars belong to the password.
TEST(LoginData, SplitsAtTheFirstBar)
{
    struct Case {
        QString Data, User, Password;
    };
    const Case cases[] = {
        {QString(), QString(), QString()},
        {QStringLiteral("nobar"), QString(), QString()},
        {QStringLiteral("sa|"), QStringLiteral("sa"), QString()},
        {QStringLiteral("sa|") + EncryptPassword(QStringLiteral("x|y")), QStringLiteral("sa"), QStringLiteral("x|y")},
        {QStringLiteral("|") + EncryptPassword(QStringLiteral("pw")), QString(), QStringLiteral("pw")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetLoginUser(c.Data), c.User) << c.Data.toStdString();
        EXPECT_EQ(GetLoginPassword(c.Data), c.Password) << c.Data.toStdString();
    }
}

TEST_F(Logins, SavedLoginsLoadBackFromTheirSubkey)
{
    // The password holds a bar, which must survive the split at the first bar on loading.
    ASSERT_TRUE(SaveLogin(QStringLiteral("=My Saved"), QStringLiteral("alice"), QStringLiteral("s3cr|et"), true));
    ASSERT_TRUE(SaveLogin(QStringLiteral("dbhost"), QStringLiteral("bob"), QStringLiteral("hunter2"), false));

    TUserInfo a = LoadLogin(true, QStringLiteral("=My Saved"));
    EXPECT_EQ(a.UserName, QStringLiteral("alice"));
    EXPECT_EQ(a.Password, QStringLiteral("s3cr|et"));
    TUserInfo b = LoadLogin(false, QStringLiteral("dbhost"));
    EXPECT_EQ(b.UserName, QStringLiteral("bob"));
    EXPECT_EQ(b.Password, QStringLiteral("hunter2"));

    // Each flag chooses its own subkey; the password is not stored as plain text.
    EXPECT_TRUE(LoadLogin(false, QStringLiteral("=My Saved")).UserName.isEmpty());
    EXPECT_TRUE(LoadLogin(true, QStringLiteral("dbhost")).UserName.isEmpty());
    // The stored value must equal the exact expected form, with the user in plain text and only
    // the password scrambled.
    const QString stored = ReadValue(ServersKey(), QStringLiteral("dbhost"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("bob|")));
    EXPECT_FALSE(stored.contains(QStringLiteral("hunter2")));
    EXPECT_EQ(stored, QStringLiteral("bob|") + EncryptPassword(QStringLiteral("hunter2")));
    // A successful save shows no message.
    EXPECT_TRUE(FDialogs->Messages.empty());
}

TEST_F(Logins, MissingLoginReadsEmpty)
{
    // A name that was never saved reads back as an empty user and an empty password, with no
    // message expected.
    const TUserInfo info = LoadLogin(true, QStringLiteral("nowhere"));
    EXPECT_TRUE(info.UserName.isEmpty());
    EXPECT_TRUE(info.Password.isEmpty());
}

TEST_F(Logins, SettingsFileIsPrivate)
{
    ASSERT_TRUE(SaveLogin(QStringLiteral("dbhost"), QStringLiteral("bob"), QStringLiteral("pw"), false));
    // After a save, the HKEY_CURRENT_USER hive file must exist and carry no group or other
    // permission bits.
    const QFileInfo hive(RegistryHiveFileName(HKEY_CURRENT_USER));
    ASSERT_TRUE(hive.exists());
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(hive.permissions() & others, QFileDevice::Permissions());
}

TEST_F(Logins, PasswordsWithZeroScrambledBytesSurviveTheStore)
{
    // Find passwords whose scrambled form holds a zero byte (the byte equals the key's high byte).
    QStringList withZero;
    // Scans "p?w" for second characters 1 to 255 and keeps up to three passwords whose scrambled
    // form holds a QChar(0).
    for (int c = 1; c < 256 && withZero.size() < 3; ++c) {
        const QString pw = QStringLiteral("p") + QChar(c) + QStringLiteral("w");
        if (EncryptPassword(pw).contains(QChar(0)))
            withZero << pw;
    }
    // Falls back to single characters 0 to 255 only if the three-character scan found nothing.
    for (int c = 0; c < 256 && withZero.isEmpty(); ++c)
        if (EncryptPassword(QString(QChar(c))).contains(QChar(0)))
            withZero << QString(QChar(c));
    // The test fails if no such password exists, so the zero-byte path through the store is always
    // exercised.
    ASSERT_FALSE(withZero.isEmpty());
    for (const QString& pw : withZero) {
        // Every candidate reuses the name "z", so each save overwrites the last one before it is
        // read back.
        ASSERT_TRUE(SaveLogin(QStringLiteral("z"), QStringLiteral("u"), pw, false));
        EXPECT_EQ(LoadLogin(false, QStringLiteral("z")).Password, pw);
    }
}

TEST_F(Logins, UserNameWithBarIsRefused)
{
    // A bar in the user name would move the split point on loading, so the save is refused. The
    // message must quote the bar and must not show the password.
    EXPECT_FALSE(SaveLogin(QStringLiteral("dbhost"), QStringLiteral("ali|ce"), QStringLiteral("pw"), false));
    ASSERT_EQ(FDialogs->Messages.size(), 1u);
    EXPECT_TRUE(FDialogs->Messages[0].Text.contains(QStringLiteral("\"|\"")));
    EXPECT_FALSE(FDialogs->Messages[0].Text.contains(QStringLiteral("pw")));
    // Nothing is written on refusal, not even the Servers key.
    EXPECT_EQ(ReadValue(ServersKey(), QStringLiteral("dbhost")), QStringLiteral("<no key>"));
}

TEST_F(Logins, LongUserAndPasswordAreKeptWhole)
{
    // The user has 303 characters and the password has 605, with a bar near the end. Both must
    // come back untruncated.
    const QString user = QString(300, QLatin1Char('u')) + QStringLiteral("end");
    QString password;
    for (int i = 0; i < 600; ++i)
        password += QChar(u'a' + i % 26);
    password += QStringLiteral("|tail");
    ASSERT_TRUE(SaveLogin(QStringLiteral("long"), user, password, true));
    const TUserInfo info = LoadLogin(true, QStringLiteral("long"));
    EXPECT_EQ(info.UserName, user);
    EXPECT_EQ(info.Password, password);
}

// The value is deleted only when the given user equals the stored one ignoring case. An empty
// given user never matches a stored name.
TEST_F(Logins, DeleteOnlyWhenTheUserMatchesIgnoringCase)
{
    struct Case {
        QString Stored, Given;
        bool Deleted;
    };
    const Case cases[] = {
        {QStringLiteral("Alice"), QStringLiteral("alice"), true},
        {QStringLiteral("alice"), QStringLiteral("ALICE"), true},
        {QStringLiteral("alice"), QStringLiteral("bob"), false},
        {QStringLiteral("alice"), QString(), false},
    };
    for (bool byAlias : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE((c.Stored + QLatin1Char('/') + c.Given).toStdString());
            // "k" is saved again in every iteration, so an earlier deletion does not affect the
            // next case.
            ASSERT_TRUE(SaveLogin(QStringLiteral("k"), c.Stored, QStringLiteral("pw"), byAlias));
            // The "other" entry shows that a deletion touches only the named value under the
            // chosen subkey.
            ASSERT_TRUE(SaveLogin(QStringLiteral("other"), c.Stored, QStringLiteral("pw"), byAlias));
            DeleteLogin(QStringLiteral("k"), c.Given, byAlias);
            EXPECT_EQ(ReadValue(byAlias ? AliasKey() : ServersKey(), QStringLiteral("k")) ==
                          QStringLiteral("<no value>"),
                      c.Deleted);
            EXPECT_EQ(LoadLogin(byAlias, QStringLiteral("other")).UserName, c.Stored);
        }
    }
    // A name that was never stored is passed as the alias, and the call must simply return.
    DeleteLogin(QStringLiteral("never stored"), QStringLiteral("x"), true); // nothing to do, no error
}

// The settings of an earlier version: plain-text logins and an "Initialization" key.
void PrepareOldSettings()
{
    // Any value under Initialization marks the settings as existing. Without it the question is
    // never asked, as the next tests show.
    WriteValue(InitKey(), QStringLiteral("SomeOption"), QStringLiteral("1"));
    // Covers a password with a bar, data with no bar, an empty value, a 300-character password and
    // an empty password.
    WriteValue(AliasKey(), QStringLiteral("=Saved Conn"), QStringLiteral("alice|plain|pw"));
    WriteValue(AliasKey(), QStringLiteral("MyDSN"), QStringLiteral("nobar"));
    WriteValue(AliasKey(), QStringLiteral("Empty"), QString());
    WriteValue(ServersKey(), QStringLiteral("srv1"), QStringLiteral("sa|") + QString(300, QLatin1Char('p')));
    WriteValue(ServersKey(), QStringLiteral("srv2"), QStringLiteral("bob|"));
    // MySQL administration databases live in subkeys of the same name; they are not logins.
    WriteValue(AliasKey() + QStringLiteral("\\=Saved Conn"), QStringLiteral("db"), QStringLiteral("mysql|x"));
}

TEST_F(Logins, ConversionAcceptedScramblesEveryLogin)
{
    // A Cancel answer is expected to convert just as Yes does. A fresh TempEnvironment per answer
    // brings back the unconverted settings.
    for (int answer : {int(mrYes), int(mrCancel)}) {
        SCOPED_TRACE(answer);
        TempEnvironment env;
        PrepareOldSettings();
        FDialogs->Messages.clear();
        FDialogs->Answers = {answer};
        CheckEncryptionUpgrade();

        ASSERT_EQ(FDialogs->Messages.size(), 1u);
        EXPECT_EQ(FDialogs->Messages[0].Text, UpgradeQuestion);
        EXPECT_EQ(FDialogs->Messages[0].Type, mtConfirmation);
        EXPECT_EQ(FDialogs->Messages[0].Buttons, TMsgDlgButtons(mbYes | mbNo));

        // The marker "1" is written once the conversion has run.
        EXPECT_EQ(ReadValue(InitKey(), QStringLiteral("EncryptVer")), QStringLiteral("1"));
        TUserInfo saved = LoadLogin(true, QStringLiteral("=Saved Conn"));
        EXPECT_EQ(saved.UserName, QStringLiteral("alice"));
        EXPECT_EQ(saved.Password, QStringLiteral("plain|pw"));
        // "nobar" becomes "|", an empty user with an empty scrambled password. An empty value
        // stays empty.
        EXPECT_EQ(ReadValue(AliasKey(), QStringLiteral("MyDSN")), QStringLiteral("|"));
        EXPECT_EQ(ReadValue(AliasKey(), QStringLiteral("Empty")), QString());
        TUserInfo srv1 = LoadLogin(false, QStringLiteral("srv1"));
        EXPECT_EQ(srv1.UserName, QStringLiteral("sa"));
        EXPECT_EQ(srv1.Password, QString(300, QLatin1Char('p')));
        // "bob|" is unchanged because an empty password scrambles to empty.
        EXPECT_EQ(ReadValue(ServersKey(), QStringLiteral("srv2")), QStringLiteral("bob|"));
        // Values in subkeys named like a login are left as they were.
        EXPECT_EQ(ReadValue(AliasKey() + QStringLiteral("\\=Saved Conn"), QStringLiteral("db")),
                  QStringLiteral("mysql|x"));

        // Offered once only.
        FDialogs->Messages.clear();
        // The marker now exists, so a second check asks nothing.
        CheckEncryptionUpgrade();
        EXPECT_TRUE(FDialogs->Messages.empty());
    }
}

TEST_F(Logins, ConversionRefusedLeavesLoginsAndMarkerAlone)
{
    // After a No answer, the plain-text values stay and no marker is written.
    PrepareOldSettings();
    FDialogs->Answers = {mrNo};
    CheckEncryptionUpgrade();
    // Texts() lists the text of each message shown, in order.
    ASSERT_EQ(FDialogs->Texts(), QStringList{UpgradeQuestion});
    EXPECT_EQ(ReadValue(AliasKey(), QStringLiteral("=Saved Conn")), QStringLiteral("alice|plain|pw"));
    EXPECT_EQ(ReadValue(AliasKey(), QStringLiteral("MyDSN")), QStringLiteral("nobar"));
    // No marker: the offer comes again unless the options store writes it at close.
    EXPECT_EQ(ReadValue(InitKey(), QStringLiteral("EncryptVer")), QStringLiteral("<no value>"));
    FDialogs->Answers = {mrNo};
    CheckEncryptionUpgrade();
    // The second check asks again, which makes two messages in all.
    EXPECT_EQ(FDialogs->Messages.size(), 2u);
}

TEST_F(Logins, NoQuestionWithoutInitializationOrWithMarker)
{
    struct Case {
        const char* Name;
        std::function<void()> Prepare;
    };
    // The three cases are no settings, settings without Initialization, and settings with the
    // marker. None of them may show the question.
    const Case cases[] = {
        {"no settings at all", [] {}},
        {"settings without Initialization",
         [] { WriteValue(AliasKey(), QStringLiteral("=Saved Conn"), QStringLiteral("alice|pw")); }},
        {"marker present",
         [] {
             WriteValue(AliasKey(), QStringLiteral("=Saved Conn"), QStringLiteral("alice|pw"));
             WriteValue(InitKey(), QStringLiteral("EncryptVer"), QStringLiteral("1"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempEnvironment env;
        c.Prepare();
        FDialogs->Messages.clear();
        CheckEncryptionUpgrade();
        EXPECT_TRUE(FDialogs->Messages.empty());
        // The saved login is compared only in the cases that wrote one.
        if (std::string(c.Name) != "no settings at all") {
            EXPECT_EQ(ReadValue(AliasKey(), QStringLiteral("=Saved Conn")), QStringLiteral("alice|pw"));
        }
        // Initialization is not created here.
        if (std::string(c.Name) != "marker present") {
            TRegistry reg;
            EXPECT_FALSE(reg.KeyExists(InitKey()));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Damaged settings never bring the conversion

// Settings of this version (marker written, passwords scrambled), then damaged on disk.
struct DamagedSettingsCase {
    // Label names the generated test instance and is what PrintTo prints.
    const char* Label;
    std::function<QByteArray(QByteArray)> Damage;
};

// Lets gtest print a case by its label instead of dumping the struct and its std::function.
void PrintTo(const DamagedSettingsCase& c, std::ostream* os)
{
    *os << c.Label;
}

// Each parameterised test gets the fixture's scripted dialogs plus one damage case.
class DamagedSettings : public Logins, public ::testing::WithParamInterface<DamagedSettingsCase> {};

TEST_P(DamagedSettings, AreReportedWithTheirCopyAndConvertNothing)
{
    // Writes current-format settings with the marker set, so a sound file would never bring the
    // question.
    ASSERT_TRUE(SaveLogin(QStringLiteral("=Saved Conn"), QStringLiteral("alice"), QStringLiteral("pw-one"), true));
    ASSERT_TRUE(SaveLogin(QStringLiteral("srv1"), QStringLiteral("sa"), QStringLiteral("pw-two"), false));
    WriteValue(InitKey(), QStringLiteral("SomeOption"), QStringLiteral("1"));
    WriteValue(InitKey(), QStringLiteral("EncryptVer"), QStringLiteral("1"));
    const QString hive = RegistryHiveFileName(HKEY_CURRENT_USER);
    const QByteArray sound = ReadFileBytes(hive);
    // The marker line must be the last line of the file, because several damage cases alter the
    // end of the file or the marker text.
    ASSERT_TRUE(sound.endsWith("\"EncryptVer\"=\"1\"\n")) << sound.toStdString();
    const QByteArray damaged = GetParam().Damage(sound);
    // Guards against a damage function that matched nothing and left the file as it was.
    ASSERT_NE(damaged, sound);

    // The next start of the program, in a process that has not read the sound file.
    auto start = [&](const QByteArray& file) {
        // Installs the given bytes as the hive file in a new environment and queues Yes. The
        // question must not appear, and both passwords must read back as saved. The environment is
        // returned so the caller can read the files before dropping it.
        auto env = std::make_unique<TempEnvironment>();
        QFile f(RegistryHiveFileName(HKEY_CURRENT_USER));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(file) == file.size());
        f.close();
        FDialogs->Messages.clear();
        FDialogs->Answers = {mrYes};
        CheckEncryptionUpgrade();
        EXPECT_FALSE(FDialogs->Texts().contains(UpgradeQuestion));
        const TUserInfo saved = LoadLogin(true, QStringLiteral("=Saved Conn"));
        EXPECT_EQ(saved.UserName, QStringLiteral("alice"));
        EXPECT_EQ(saved.Password, QStringLiteral("pw-one"));
        const TUserInfo server = LoadLogin(false, QStringLiteral("srv1"));
        EXPECT_EQ(server.UserName, QStringLiteral("sa"));
        EXPECT_EQ(server.Password, QStringLiteral("pw-two"));
        return env;
    };

    {
        // The first start with the damaged file must give exactly one warning that names the file
        // and its ".corrupt" copy. The copy must hold the damaged bytes unchanged.
        auto env = start(damaged);
        const QString copy = RegistryHiveFileName(HKEY_CURRENT_USER) + QStringLiteral(".corrupt");
        ASSERT_EQ(FDialogs->Messages.size(), 1u);
        EXPECT_EQ(FDialogs->Messages[0].Type, mtWarning);
        EXPECT_EQ(FDialogs->Messages[0].Text,
                  QStringLiteral("The settings file %1 is damaged; settings that could not be read are missing. "
                                 "The file as found was kept as %2. Stored passwords were left as they are.")
                      .arg(RegistryHiveFileName(HKEY_CURRENT_USER), copy));
        EXPECT_EQ(ReadFileBytes(copy), damaged);
        // Whatever the store wrote meanwhile is what the next start finds.
        const QByteArray after = ReadFileBytes(RegistryHiveFileName(HKEY_CURRENT_USER));
        // The first environment is dropped before the second start. The file the store left behind
        // must again bring no question and still read both logins.
        env.reset();
        start(after);
    }
}

// file is taken by value, so replace changes a copy that is then returned. When from is absent,
// the file comes back unchanged.
QByteArray Replaced(QByteArray file, const QByteArray& from, const QByteArray& to)
{
    return file.replace(from, to);
}

// The five cases are an unclosed marker value, a byte 0xFF inside the marker value, the last five
// bytes cut off, a damaged Initialization section header, and the first line removed.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedSettings,
    ::testing::Values(DamagedSettingsCase{"MarkerValueUnclosed",
                                          [](QByteArray f) {
                                              return Replaced(f, "\"EncryptVer\"=\"1\"", "\"EncryptVer\"=\"1");
                                          }},
                      DamagedSettingsCase{
                          "MarkerLineNotUtf8",
                          [](QByteArray f) { return Replaced(f, "\"EncryptVer\"=\"1\"", "\"EncryptVer\"=\"\xff\""); }},
                      DamagedSettingsCase{"FileCutOffInTheMarker", [](QByteArray f) { return f.left(f.size() - 5); }},
                      DamagedSettingsCase{"InitializationHeaderDamaged",
                                          [](QByteArray f) {
                                              return Replaced(f, "Tavlo\\Initialization]", "Tavlo\\Initialization%zz]");
                                          }},
                      DamagedSettingsCase{"NoFileHeader", [](QByteArray f) { return f.mid(f.indexOf('\n') + 1); }}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST_F(Logins, UnreadableSettingsAreReportedAndConvertNothing)
{
    const QString hive = RegistryHiveFileName(HKEY_CURRENT_USER);
    // A FIFO at the hive path is not a regular file. The check must report this and leave the FIFO
    // in place, with no conversion.
    ASSERT_EQ(::mkfifo(QFile::encodeName(hive).constData(), 0600), 0);
    CheckEncryptionUpgrade();
    EXPECT_EQ(FDialogs->Texts(),
              QStringList{QStringLiteral("The settings could not be read: %1 is not a regular file").arg(hive)});
    EXPECT_TRUE(QFileInfo(hive).exists() && !QFileInfo(hive).isFile());
}

} // namespace
