#include "core/connect/StoredLogins.h"

#include "core/util/SettingsKey.h"
#include "platform/Registry.h"
#include "platform/ui/Dialogs.h"

#include <QStringList>

#include <cstdint>

namespace {

// Fixed forever: every stored password was scrambled with these, so changing any one of them
// makes all remembered logins unreadable.
constexpr std::uint16_t ScrambleStartKey = 0x5A3C;
constexpr std::uint16_t ScrambleMultiplier = 0x6D2B;
constexpr std::uint16_t ScrambleAddend = 0x3E17;

const QChar LoginSeparator = QLatin1Char('|');

QString LoginSubKey(bool byAlias)
{
    return SettingsKey + (byAlias ? QStringLiteral("\\DBInfo\\AliasInfo") : QStringLiteral("\\DBInfo\\Servers"));
}

std::uint16_t NextKey(std::uint16_t key, unsigned char cipher)
{
    return static_cast<std::uint16_t>((key + cipher) * ScrambleMultiplier + ScrambleAddend);
}

// Characters 0..255 to bytes; anything above cannot come from the scrambler and reads as '?'.
QByteArray StoredBytes(const QString& s)
{
    return s.toLatin1();
}

QString ReadLoginValue(bool byAlias, const QString& keyName)
{
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(LoginSubKey(byAlias)))
        return {};
    return reg.ReadString(keyName);
}

void ConvertValuesOf(TRegistry& reg, const QString& key)
{
    if (!reg.OpenKey(key, false))
        return;
    QStringList names;
    reg.GetValueNames(names);
    for (const QString& name : names) {
        if (reg.GetDataType(name) != rdString)
            continue;
        const QString data = reg.ReadString(name);
        if (data.isEmpty())
            continue;
        // Earlier versions kept the password as plain text after the first "|".
        const qsizetype bar = data.indexOf(LoginSeparator);
        const QString user = bar < 0 ? QString() : data.left(bar);
        const QString oldPassword = bar < 0 ? QString() : data.mid(bar + 1);
        reg.WriteString(name, user + LoginSeparator + EncryptPassword(oldPassword));
    }
    reg.CloseKey();
}

} // namespace

QByteArray EncryptPasswordBytes(const QByteArray& plain)
{
    QByteArray out(plain.size(), '\0');
    std::uint16_t key = ScrambleStartKey;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const auto c = static_cast<unsigned char>(static_cast<unsigned char>(plain[i]) ^ (key >> 8));
        out[i] = static_cast<char>(c);
        key = NextKey(key, c);
    }
    return out;
}

QByteArray DecryptPasswordBytes(const QByteArray& scrambled)
{
    QByteArray out(scrambled.size(), '\0');
    std::uint16_t key = ScrambleStartKey;
    for (qsizetype i = 0; i < scrambled.size(); ++i) {
        const auto c = static_cast<unsigned char>(scrambled[i]);
        out[i] = static_cast<char>(c ^ (key >> 8));
        key = NextKey(key, c);
    }
    return out;
}

QString EncryptPassword(const QString& plain)
{
    return QString::fromLatin1(EncryptPasswordBytes(plain.toUtf8()));
}

QString DecryptPassword(const QString& scrambled)
{
    return QString::fromUtf8(DecryptPasswordBytes(StoredBytes(scrambled)));
}

QString GetLoginUser(const QString& data)
{
    const qsizetype bar = data.indexOf(LoginSeparator);
    return bar < 0 ? QString() : data.left(bar);
}

QString GetLoginPassword(const QString& data)
{
    // Kept whole: a password longer than 255 bytes is stored and read back in full.
    const qsizetype bar = data.indexOf(LoginSeparator);
    return bar < 0 ? QString() : DecryptPassword(data.mid(bar + 1));
}

bool LoginUserNameStorable(const QString& user)
{
    return !user.contains(LoginSeparator);
}

bool SaveLogin(const QString& keyName, const QString& user, const QString& password, bool byAlias)
{
    if (!LoginUserNameStorable(user)) {
        Dialogs().MessageDlg(
            QStringLiteral("The user name cannot be remembered because it contains the character \"|\"."), mtWarning,
            TMsgDlgButtons(mbOK));
        return false;
    }
    TRegistry reg;
    reg.OpenKey(SettingsKey, true);
    if (!reg.OpenKey(LoginSubKey(byAlias), true))
        throw ERegistryException(QStringLiteral("Cannot open the stored logins for writing."));
    reg.WriteString(keyName, user + LoginSeparator + EncryptPassword(password));
    reg.CloseKey();
    return true;
}

TUserInfo LoadLogin(bool byAlias, const QString& keyName)
{
    const QString data = ReadLoginValue(byAlias, keyName);
    return {GetLoginUser(data), GetLoginPassword(data)};
}

void DeleteLogin(const QString& keyName, const QString& user, bool byAlias)
{
    TRegistry reg;
    if (!reg.OpenKey(LoginSubKey(byAlias), false))
        return;
    if (!reg.ValueExists(keyName))
        return;
    if (GetLoginUser(reg.ReadString(keyName)).toLower() == user.toLower())
        reg.DeleteValue(keyName);
    reg.CloseKey();
}

void ConvertStoredLogins()
{
    TRegistry reg;
    ConvertValuesOf(reg, LoginSubKey(true));
    ConvertValuesOf(reg, LoginSubKey(false));
    if (reg.OpenKey(InitializationKey(), true)) {
        reg.WriteString(QStringLiteral("EncryptVer"), QStringLiteral("1"));
        reg.CloseKey();
    }
}

namespace {

// A settings file that could not be read whole says nothing reliable about EncryptVer: the marker
// may have stood on a lost line, and converting again would scramble scrambled passwords. The
// user hears what was found instead. False when the file was read whole.
bool ReportUnreliableSettings()
{
    const TRegistryFileState state = RegistryFileState(HKEY_CURRENT_USER);
    QString text;
    if (!state.ReadError.isEmpty()) {
        text = QStringLiteral("The settings could not be read: %1").arg(state.ReadError);
    } else if (state.Damaged) {
        text = QStringLiteral("The settings file %1 is damaged; settings that could not be read are missing. ")
                   .arg(state.FileName);
        text += state.DamagedCopy.isEmpty()
                    ? QStringLiteral("No copy of it could be kept: %1. ").arg(state.CopyError)
                    : QStringLiteral("The file as found was kept as %1. ").arg(state.DamagedCopy);
        text += QStringLiteral("Stored passwords were left as they are.");
    } else {
        return false;
    }
    Dialogs().MessageDlg(text, mtWarning, TMsgDlgButtons(mbOK));
    if (!state.ReadError.isEmpty())
        return true;
    // Marked as converted, so that the file rewritten without its damaged lines does not bring
    // the offer back at the next start.
    try {
        TRegistry reg;
        if (reg.KeyExists(SettingsKey) && reg.OpenKey(InitializationKey(), false) &&
            !reg.ValueExists(QStringLiteral("EncryptVer"))) {
            reg.WriteString(QStringLiteral("EncryptVer"), QStringLiteral("1"));
            reg.CloseKey();
        }
    } catch (const ERegistryException&) {
        // Nothing was rewritten then: the next start finds the same damage and asks nothing either.
    }
    return true;
}

} // namespace

void CheckEncryptionUpgrade()
{
    if (ReportUnreliableSettings())
        return;
    {
        TRegistry reg;
        if (!reg.KeyExists(SettingsKey) || !reg.OpenKeyReadOnly(InitializationKey()))
            return;
        if (reg.ValueExists(QStringLiteral("EncryptVer")))
            return;
    }
    const int answer = Dialogs().MessageDlg(
        QStringLiteral("Tavlo has detected that you have recently upgraded to a newer version of Tavlo.  "
                       "This new version uses a different Encryption algorithm for storing your passwords.  "
                       "The program can automatically encrypt your existing passwords in the new format now.  "
                       "If you do not allow this auto-update, you must re-enter any saved User/Password "
                       "Combinations.  Update Now?"),
        mtConfirmation, TMsgDlgButtons(mbYes | mbNo));
    if (answer != mrNo)
        ConvertStoredLogins();
}
