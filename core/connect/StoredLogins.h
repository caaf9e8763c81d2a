// Remembered logins of the connect dialog, one settings value per server, file, data source or
// saved connection, and the password scrambler they are kept with.
//
// The scrambler is obfuscation only: it keeps a password from being readable at a glance in the
// settings file (which the store keeps at mode 0600), nothing more. Never call it encryption in
// the UI, and never log or show a password.
#pragma once

#include <QByteArray>
#include <QString>

struct TUserInfo {
    QString UserName;
    QString Password; // plain text
};

// The byte-level scrambler: the output has as many bytes as the input, and each is the other's
// inverse for every byte string, of any length.
QByteArray EncryptPasswordBytes(const QByteArray& plain);
QByteArray DecryptPasswordBytes(const QByteArray& scrambled);

// Text forms as stored: the password's UTF-8 bytes scrambled, each scrambled byte kept as one
// character 0..255 of the result (the settings store keeps zero bytes inside strings).
// DecryptPassword(EncryptPassword(s)) == s for every s.
QString EncryptPassword(const QString& plain);
QString DecryptPassword(const QString& scrambled);

// The text before the first "|"; empty when there is none.
QString GetLoginUser(const QString& data);
// The unscrambled text after the first "|"; empty when there is none.
QString GetLoginPassword(const QString& data);

// A user name holding "|" cannot be stored readably (the user part ends at the first "|").
bool LoginUserNameStorable(const QString& user);

// Writes user + "|" + scrambled password under DBInfo\AliasInfo (byAlias) or DBInfo\Servers.
// A user name holding "|" is refused with a message and false; nothing is written then.
bool SaveLogin(const QString& keyName, const QString& user, const QString& password, bool byAlias);
TUserInfo LoadLogin(bool byAlias, const QString& keyName);
// Deletes the stored login only when its user matches the given one regardless of case.
void DeleteLogin(const QString& keyName, const QString& user, bool byAlias);

// Asks once, when the settings and their "Initialization" exist without EncryptVer, whether to
// convert plain-text logins of an earlier version; every answer but No converts. A settings file
// that is damaged or cannot be read is never taken for an earlier version: the user is told what
// was found (and where the damaged file was kept) and nothing is converted.
void CheckEncryptionUpgrade();
// Rewrites every stored login with its password scrambled, then writes EncryptVer = "1".
void ConvertStoredLogins();
