// The data directory InstallDir and the user's files in it. The shipped folder may be read-only
// and is shared by every user, so the files a user changes (the saved connections, the sample
// database) are copied from it once into the user's own data folder and used from there.
#include "core/session/DataFolder.h"

#include "core/session/SessionState.h"
#include "core/util/JoinPath.h"
#include "core/util/SettingsKey.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <optional>

namespace {

const QString kSavedConnections = QStringLiteral("tavlodb.conf");
// Copied before the saved connections, which name them by absolute path once they are there.
const QStringList kShippedDataFiles = {QStringLiteral("sample.db"), QStringLiteral("help/index.html")};
// The sample is a database, not a settings file; still, nothing this big is ours to copy.
constexpr qint64 kMaxShippedFileSize = 256 * 1024 * 1024;

QString ReadInstallDirSetting()
{
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(InitializationKey()))
        return {};
    const QString name = QStringLiteral("InstallDir");
    const TRegDataType type = reg.GetDataType(name);
    if (type != rdString && type != rdExpandString)
        return {};
    return reg.ReadString(name).trimmed();
}

// Copies one file unless the target exists; a process starting at the same moment may win the
// race, which is as good. Empty, or what went wrong.
QString CopyIfMissing(const QString& from, const QString& to, const QByteArray* replacement = nullptr)
{
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink())
        return {};
    QByteArray bytes;
    QString error;
    if (replacement) {
        bytes = *replacement;
    } else {
        const TFileReadOutcome read = ReadRegularFile(from, bytes, &error, nullptr, kMaxShippedFileSize);
        if (read == TFileReadOutcome::Missing)
            return {};
        if (read == TFileReadOutcome::Failed)
            return error;
    }
    if (!WriteFileAtomic(to, bytes, 0600, &error, false) && errno != EEXIST)
        return QStringLiteral("Unable to write to %1: %2").arg(to, error);
    return {};
}

// A "Database=" or "DBQ=" attribute (also inside a quoted Extended Properties value) with a plain
// value running to the next ";" or quote.
const QRegularExpression& FileAttribute()
{
    static const QRegularExpression re(QStringLiteral(R"((^|[;"'])(\s*(?:database|dbq)\s*=\s*)([^;"'{}]*))"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The connection string with each relative file name that names a file of dataDir made absolute,
// so the connection works whatever the working directory.
QString WithAbsoluteFiles(const QString& connStr, const QString& dataDir)
{
    QString out;
    qsizetype last = 0;
    auto it = FileAttribute().globalMatch(connStr);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString value = m.captured(3).trimmed();
        const QString absolute = QDir(dataDir).filePath(value);
        // A path holding a separator or quote could not stand in the value unquoted.
        static const QRegularExpression unsafe(QStringLiteral(R"([;"'{}])"));
        if (value.isEmpty() || QDir::isAbsolutePath(value) || !QFileInfo(absolute).isFile() ||
            absolute.contains(unsafe))
            continue;
        out += connStr.mid(last, m.capturedStart(3) - last);
        out += QDir::cleanPath(absolute);
        last = m.capturedEnd(3);
    }
    out += connStr.mid(last);
    return out;
}

// The shipped saved connections as the user's copy holds them.
std::optional<QByteArray> UserSavedConnections(const QString& shipped, const QString& dataDir, QString& error)
{
    QByteArray bytes;
    const TFileReadOutcome read = ReadRegularFile(shipped, bytes, &error);
    if (read != TFileReadOutcome::Ok)
        return std::nullopt;
    IniDocument doc = ParseIni(bytes);
    const QString key = QStringLiteral("conn-str");
    for (const QString& section : doc.Sections()) {
        const std::optional<QString> connStr = doc.Value(section, key);
        if (!connStr)
            continue;
        const QString local = WithAbsoluteFiles(*connStr, dataDir);
        if (local != *connStr)
            doc.SetValue(section, key, local);
    }
    return SerializeIni(doc);
}

} // namespace

QStringList PrepareInstallDir()
{
    const QString configured = ReadInstallDirSetting();
    if (!configured.isEmpty()) {
        InstallDir = configured;
        return {};
    }
    InstallDir = UserDataDir();
    if (!EnsureDirectory(InstallDir, 0700))
        return {QStringLiteral("Unable to create the data folder %1").arg(InstallDir)};

    QStringList problems;
    const QString shippedDir = SystemDir();
    for (const QString& name : kShippedDataFiles) {
        // A file in a folder of its own (the help pages) needs the folder first.
        const QString folder = QFileInfo(JoinPath({InstallDir, name})).path();
        if (!EnsureDirectory(folder, 0700)) {
            problems << QStringLiteral("Unable to create the data folder %1").arg(folder);
            continue;
        }
        const QString problem = CopyIfMissing(JoinPath({shippedDir, name}), JoinPath({InstallDir, name}));
        if (!problem.isEmpty())
            problems << problem;
    }
    const QString conf = JoinPath({InstallDir, kSavedConnections});
    // Left by a writer that was killed; they hold (scrambled) passwords.
    RemoveStaleTempFiles(conf, IniLockFileName(conf));
    if (!QFileInfo::exists(conf)) {
        QString error;
        const std::optional<QByteArray> bytes =
            UserSavedConnections(JoinPath({shippedDir, kSavedConnections}), InstallDir, error);
        if (bytes) {
            const QString problem = CopyIfMissing(QString(), conf, &*bytes);
            if (!problem.isEmpty())
                problems << problem;
        } else if (!error.isEmpty()) {
            problems << error;
        }
    }
    return problems;
}
