// The writer base: the run loop, cell values, spreadsheet patterns, file output and the
// temporary files of viewing exports.
#include "export/ExportWriter.h"

#include "export/ExportComponent.h"
#include "export/ExportTexts.h"
#include "platform/Locale.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

using namespace EC_Strings;

// ---------------------------------------------------------------------------------------------
// Temporary files

namespace {

class TTempFileList {
public:
    ~TTempFileList() { DeleteAll(); }
    void Add(const QString& name)
    {
        std::lock_guard lock(FMutex);
        FNames << name;
    }
    QStringList Names()
    {
        std::lock_guard lock(FMutex);
        return FNames;
    }
    void DeleteAll()
    {
        std::lock_guard lock(FMutex);
        // A viewer may still hold a file open; what cannot be deleted stays.
        for (const QString& name : std::as_const(FNames))
            ::unlink(QFile::encodeName(name).constData());
        FNames.clear();
    }

private:
    std::mutex FMutex;
    QStringList FNames;
};

TTempFileList& TempFiles()
{
    static TTempFileList list;
    return list;
}

} // namespace

QStringList ExportTempFiles()
{
    return TempFiles().Names();
}

void DeleteExportTempFiles()
{
    TempFiles().DeleteAll();
}

namespace {
// TMPDIR as the user set it: Qt's own temporary path falls back to "/" for a folder that is
// missing, and nothing may be written there in its place.
QString TempFolder()
{
    const QString env = qEnvironmentVariable("TMPDIR");
    if (!env.isEmpty())
        return env;
    const QString qt = QDir::tempPath();
    return qt.isEmpty() ? QStringLiteral("/tmp") : qt;
}
} // namespace

QString GetExportTempDir(const QString& name)
{
    QString dir = TempFolder();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + name;
}

QString ChangeFileExtension(const QString& name, const QString& extension)
{
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > slash ? name.left(dot) : name;
    return extension.isEmpty() ? stem : stem + QLatin1Char('.') + extension;
}

QString TCustomExport::MakeTempFileName(const QString& extension)
{
    // Created exclusively, so no other file (or link) of that name is ever written through.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString base = QStringLiteral("exp") +
                       QString::number(QRandomGenerator::global()->generate(), 16).toUpper().rightJustified(8, u'0');
        if (!extension.isEmpty())
            base += QLatin1Char('.') + extension;
        const QString name = GetExportTempDir(base);
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            TempFiles().Add(name);
            return name;
        }
        if (errno != EEXIST)
            throw Exception(Format(QStringLiteral("Cannot create a temporary export file in \"%s\": %s"),
                                   {TempFolder(), QString::fromLocal8Bit(std::strerror(errno))}));
    }
    throw Exception(Format(QStringLiteral("Cannot create a temporary export file in \"%s\"."), {TempFolder()}));
}

// ---------------------------------------------------------------------------------------------
// Text helpers

bool IsBlank(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() > 32)
            return false;
    return true;
}

QString DashLine(int n)
{
    return n > 0 ? QString(n, QLatin1Char('-')) : QString();
}

QString InsertBeforeChar(QStringView text, QChar c, QChar prefix)
{
    QString out;
    out.reserve(text.size() + 8);
    for (QChar ch : text) {
        if (ch == c)
            out += prefix;
        out += ch;
    }
    return out;
}

QString GetToken(const QString& text, int n)
{
    if (n >= 1) {
        int field = 1;
        qsizetype start = 0;
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == QLatin1Char(';')) {
                if (field == n)
                    return text.mid(start, i - start);
                ++field;
                start = i + 1;
            }
        }
    }
    throw Exception(Format(QStringLiteral("There is no Token \"%d\" in the String \"%s\""), {n, text}));
}

QString FormatFooterText(const QString& pattern, double count, const TFormatSettings& settings)
{
    QString out;
    out.reserve(pattern.size() + 16);
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = pattern[i];
        if (ch != QLatin1Char('%')) {
            out += ch;
            continue;
        }
        if (i + 1 < n && pattern[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        // "%" ["-"] [width] ["." precision] one of f e g n; anything else stays as typed.
        qsizetype k = i + 1;
        if (k < n && pattern[k] == QLatin1Char('-'))
            ++k;
        int digits = 0;
        while (k < n && pattern[k].unicode() >= '0' && pattern[k].unicode() <= '9' && digits < 3)
            ++k, ++digits;
        if (k < n && pattern[k] == QLatin1Char('.')) {
            ++k;
            digits = 0;
            while (k < n && pattern[k].unicode() >= '0' && pattern[k].unicode() <= '9' && digits < 2)
                ++k, ++digits;
        }
        const QChar type = k < n ? pattern[k].toLower() : QChar();
        if (type == QLatin1Char('f') || type == QLatin1Char('e') || type == QLatin1Char('g') ||
            type == QLatin1Char('n')) {
            out += Format(pattern.mid(i, k - i + 1), {count}, settings);
            i = k;
        } else
            out += ch;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// TCustomExport

TCustomExport::TCustomExport(TExportXComponent* source, TExportType type, const QString& fileName)
    : Source(source), WriterType(type)
{
    Constructed = false;
    if (!source->ValidateSource())
        throw EExportAbort();
    LastItemNumber = 0;
    FileName = fileName;
    source->CaptionPadding = 1;
    Extension = ExportTypeExtensions[type];
    HasFileName = HasText(fileName);
    Settings = RegionalSettings();
    Constructed = true;
}

TCustomExport::~TCustomExport()
{
    if (!Constructed || HasFileName || ViewerInstance == 0)
        return;
    // Give the viewer a moment to come up; when it has not taken the foreground, step aside so
    // the user sees it.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 250) {
        TApplication::ProcessMessages();
        QThread::msleep(10);
    }
    // One of our windows still has the foreground.
    if (QWidget* active = QApplication::activeWindow())
        Source->MinimizeForViewer(active);
}

void TCustomExport::WriteHeader(const TExportColumnList& columns)
{
    ColumnCaptions.clear();
    ColumnWidths.assign(columns.size(), 0);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        ColumnCaptions << columns[i].Caption;
        ColumnWidths[i] = static_cast<int>(columns[i].Caption.size());
    }
}

void TCustomExport::WriteItem(const TAutoCleanupStringList& values, int itemNumber)
{
    LastItemNumber = itemNumber;
    const std::size_t n = std::min(values.size(), ColumnWidths.size());
    for (std::size_t i = 0; i < n; ++i)
        ColumnWidths[i] = std::max(ColumnWidths[i], static_cast<int>(values[i].Value.size()));
}

void TCustomExport::WriteFooter()
{
    if (Source->OnWriteFooter)
        Source->OnWriteFooter(Source, Source->ItemsExported);
    const QString text = FormatFooterText(Source->Footer().join(QStringLiteral("\r\n")),
                                          static_cast<double>(static_cast<float>(Source->ItemsExported)), Settings);
    Source->FooterLines = text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
}

void TCustomExport::HandleError(const std::exception&)
{
    Dialogs().MessageDlg(rsExportFailed, mtError, mbOK);
}

bool TCustomExport::Run()
{
    TApplication::ProcessMessages();
    if (!Source->ValidateSource())
        return false;
    Source->GetColumns(Source->Columns);
    if (Source->Options().Contains(NumberRows))
        Source->Columns.insert(Source->Columns.begin(), TExportColumn{rsItem, std::nullopt});

    const bool gui = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (gui)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    auto* owner = qobject_cast<QWidget*>(Source->parent());
    if (Source->Options().Contains(ShowProgress) && owner && owner->isEnabled()) {
        owner->setEnabled(false);
        FDisabledOwner = owner;
    }
    bool result = false;
    // Undone whatever happens: the source goes back to where it was, the owner is usable again.
    struct Cleanup {
        TCustomExport* self;
        bool gui;
        bool opened = false;
        ~Cleanup()
        {
            if (opened) {
                try {
                    self->Source->CloseSource();
                } catch (...) {
                }
            }
            if (self->FDisabledOwner)
                self->FDisabledOwner->setEnabled(true);
            self->FDisabledOwner = nullptr;
            if (gui)
                QApplication::restoreOverrideCursor();
        }
    } cleanup{this, gui};

    Source->OpenSource();
    cleanup.opened = true;
    TAutoCleanupStringList values;
    try {
        BeginOutput();
        WriteHeader(Source->Columns);
        Source->ResetCounters();
        while (Source->HasMoreItems()) {
            Source->GetNextItem(values);
            WriteItem(values, Source->ItemsExported);
        }
        WriteFooter();
        EndOutput();
        result = true;
    } catch (const std::exception& e) {
        HandleError(e);
        result = false;
    }
    Completed = result;
    return result;
}

QString TCustomExport::CellText(const TAutoCleanupStringList& values, int i)
{
    const TExportValue& v = values[static_cast<std::size_t>(i)];
    if (v.Info && v.Info->HasText)
        return v.Info->DisplayText;
    return v.Value;
}

QString TCustomExport::CellNumberText(const QString& value, const std::optional<TExportItemInfo>& info) const
{
    return info ? CleanNumberText(info->DisplayText, value) : value;
}

QString TCustomExport::CleanNumberText(const QString& text, const QString& fallback) const
{
    const QString trimmed = Trim(text);
    if (trimmed.isEmpty())
        return fallback;
    QString cleaned;
    cleaned.reserve(trimmed.size());
    for (QChar c : trimmed)
        if (c != Settings.ThousandSeparator)
            cleaned += c;
    if (cleaned.isEmpty())
        return fallback;
    auto digitOrDecimal = [&](QChar c) {
        return (c.unicode() >= '0' && c.unicode() <= '9') || c == Settings.DecimalSeparator;
    };
    if (!(cleaned[0] == QLatin1Char('-') || digitOrDecimal(cleaned[0])))
        return fallback;
    for (qsizetype i = 1; i < cleaned.size(); ++i)
        if (!digitOrDecimal(cleaned[i]))
            return fallback;
    return cleaned;
}

bool TCustomExport::IsNumberText(const QString& text) const
{
    if (Settings.DecimalSeparator != QLatin1Char('.') && text.contains(QLatin1Char('.')))
        return false;
    // Blanks around the literal are allowed, as the platform's conversion allows them.
    const QString s = DotDecimal(text).trimmed();
    qsizetype i = 0;
    const qsizetype n = s.size();
    auto isDigit = [&](qsizetype k) { return k < n && s[k].unicode() >= '0' && s[k].unicode() <= '9'; };
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        ++i;
    int mantissa = 0;
    while (isDigit(i))
        ++i, ++mantissa;
    if (i < n && s[i] == QLatin1Char('.')) {
        ++i;
        while (isDigit(i))
            ++i, ++mantissa;
    }
    if (mantissa == 0)
        return false;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
            ++i;
        if (!isDigit(i))
            return false;
        while (isDigit(i))
            ++i;
    }
    return i == n;
}

int TCustomExport::GetCellKind(int column, const QString& text) const
{
    const TExportOptions options = Source->Options();
    if (LastItemNumber == 0 && options.Contains(ShowColHeaders))
        return ckText;
    const auto& columns = Source->Columns;
    if (column >= 0 && static_cast<std::size_t>(column) < columns.size() && columns[column].Info &&
        columns[column].Info->Kind != ckOther)
        return columns[column].Info->Kind;
    if ((column == 0 && options.Contains(NumberRows)) || IsNumberText(text))
        return ckNumber;
    return ckOther;
}

QString TCustomExport::ConvertControlChars(QStringView text, QStringView tabText, QStringView lineBreakText)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() >= 32)
            out += c;
        else if (c == QLatin1Char('\t'))
            out += tabText;
        else if (c == QLatin1Char('\n'))
            out += lineBreakText;
    }
    return out;
}

QString TCustomExport::KeepChars(QStringView text, QStringView allowed)
{
    QString out;
    for (QChar c : text)
        if (allowed.contains(c))
            out += c;
    return out;
}

QString TCustomExport::DotDecimal(const QString& text) const
{
    if (Settings.DecimalSeparator == QLatin1Char('.'))
        return text;
    QString s = text;
    const qsizetype at = s.indexOf(Settings.DecimalSeparator);
    if (at >= 0)
        s[at] = QLatin1Char('.');
    return s;
}

TDateTime TCustomExport::ParseDate(const QString& text) const
{
    QString allowed = QStringLiteral("0123456789 ");
    allowed += Settings.DateSeparator;
    return StrToDate(Trim(KeepChars(text, allowed)), Settings);
}

TDateTime TCustomExport::ParseDateTime(const QString& text) const
{
    QString allowed = QStringLiteral("0123456789 ");
    allowed += Settings.DateSeparator;
    allowed += Settings.TimeSeparator;
    allowed += Settings.TimeAMString + Settings.TimePMString;
    return StrToDateTime(Trim(KeepChars(text, allowed)), Settings);
}

QString TCustomExport::DatePattern() const
{
    QString out;
    for (QChar c : Settings.ShortDateFormat.toLower())
        if (c == QLatin1Char('m') || c == QLatin1Char('d') || c == QLatin1Char('y') || c == Settings.DateSeparator)
            out += c;
    return out;
}

QString TCustomExport::TimePattern() const
{
    QString p = QStringLiteral("h:mm");
    const TExportOptions options = Source->Options();
    if (options.Contains(TimeDisplaySeconds))
        p += QStringLiteral(":ss");
    if (!options.Contains(Time24HourFormat) && !IsBlank(Settings.TimeAMString) && !IsBlank(Settings.TimePMString))
        p += QStringLiteral("\\ AM/PM");
    return p;
}

QString TCustomExport::MoneyPattern() const
{
    const QString z(std::max(Settings.CurrencyDecimals, 0), QLatin1Char('0'));
    const QString& c = Settings.CurrencyString;
    // Which template, and whether the currency string comes first among its arguments.
    struct Part {
        const char* Template;
        bool CurrencyFirst;
    };
    static const Part kPositive[] = {
        {"\"%s\"#,##0.%s", true}, {"#,##0.%s\"%s\"", false}, {"\"%s \"#,##0.%s", true}, {"#,##0.%s\" %s\"", false}};
    static const Part kNegative[] = {
        {"\\(\"%s\"#,##0.%s\\)", true},  {"\"-%s\"#,##0.%s", true},       {"\"%s-\"#,##0.%s", true},
        {"\"%s\"#,##0.%s\\-", true},     {"\\(#,##0.%s\"%s\"\\)", false}, {"\\-#,##0.%s\"%s\"", false},
        {"#,##0.%s\"-%s\"", false},      {"#,##0.%s\"%s-\"", false},      {"\\-#,##0.%s\" %s\"", false},
        {"\"-%s \"#,##0.%s", true},      {"#,##0.%s\" %s-\"", false},     {"\"%s \"#,##0.%s\\-", true},
        {"\"%s -\"#,##0.%s", true},      {"#,##0.%s\"- %s\"", false},     {"\\(\"%s \"#,##0.%s\\)", true},
        {"\\(#,##0.%s\" %s\"\\)", false}};
    auto make = [&](const Part* parts, int count, int index) {
        if (index < 0 || index >= count)
            return QString();
        const Part& p = parts[index];
        return p.CurrencyFirst ? Format(QLatin1String(p.Template), {c, z}) : Format(QLatin1String(p.Template), {z, c});
    };
    return Format(QStringLiteral("%s_);[Red]%s"),
                  {make(kPositive, 4, Settings.CurrencyFormat), make(kNegative, 16, Settings.NegCurrFormat)});
}

int TCustomExport::ColumnTextWidth(int i) const
{
    int k = i;
    if (Source->Options().Contains(NumberRows)) {
        if (i == 0) {
            int width = static_cast<int>(rsItem.size());
            const int count = Source->GetItemCount();
            if (count > 0)
                width = std::max(width, static_cast<int>(QString::number(count).size()));
            return width;
        }
        k = i - 1;
    }
    const int configured = Source->ConfiguredColumnWidth(k);
    return configured > 0 ? configured : Source->GetColumnWidth(k);
}

void TCustomExport::MaxCaptionLength()
{
    CaptionWidth = 0;
    for (const QString& c : std::as_const(ColumnCaptions))
        CaptionWidth = std::max(CaptionWidth, static_cast<int>(c.size()));
}

QString TCustomExport::TimeStampText() const
{
    const QString when =
        FormatDateTime(Settings.ShortDateFormat + QLatin1Char(' ') + Settings.LongTimeFormat, Now(), Settings);
    return IsBlank(rsCreated) ? when : rsCreated + QLatin1Char(' ') + when;
}

// ---------------------------------------------------------------------------------------------
// TCustomShellViewExport

TCustomShellViewExport::TCustomShellViewExport(TExportXComponent* source, TExportType type, const QString& fileName)
    : TCustomExport(source, type, fileName)
{
    const QString& name = ExportTypeNames[type];
    ViewerErrorText = Format(rsViewerFailed, {name, name});
    TargetFile = HasFileName ? FileName : MakeTempFileName(Extension);
}

TCustomShellViewExport::~TCustomShellViewExport()
{
    if (!Constructed || HasFileName || !Completed)
        return;
    try {
        if (Dialogs().ShellOpen(TargetFile))
            ViewerInstance = 1;
        else
            Dialogs().MessageDlg(ViewerErrorText, mtError, mbOK);
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------------------------
// TCustomTextExport

namespace {
constexpr qsizetype kFlushChars = 1 << 16;
}

TCustomTextExport::TCustomTextExport(TExportXComponent* source, TExportType type, const QString& fileName)
    : TCustomShellViewExport(source, type, fileName)
{
}

TCustomTextExport::~TCustomTextExport()
{
    if (!FileClosed && TextFile >= 0) {
        // A failed run keeps what it wrote so far.
        try {
            FlushBuffer();
        } catch (...) {
        }
        ::close(TextFile);
    }
    TextFile = -1;
    FileClosed = true;
}

void TCustomTextExport::HandleError(const std::exception&)
{
    Dialogs().MessageDlg(rsTextExportFailed, mtError, mbOK);
}

namespace {
[[noreturn]] void WriteFailed(const QString& file)
{
    throw Exception(file + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
}
} // namespace

void TCustomTextExport::BeginOutput()
{
    // A file the user named keeps its permissions; a new one gets the usual ones.
    TextFile = ::open(QFile::encodeName(TargetFile).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (TextFile < 0)
        WriteFailed(TargetFile);
    FText.resize(0);
    FileClosed = false;
}

void TCustomTextExport::EndOutput()
{
    FlushBuffer();
    const int fd = TextFile;
    TextFile = -1;
    FileClosed = true;
    if (::close(fd) != 0)
        WriteFailed(TargetFile);
}

void TCustomTextExport::Write(QStringView text)
{
    FText += text;
    if (FText.size() >= kFlushChars)
        FlushBuffer();
}

void TCustomTextExport::WriteLn(QStringView text)
{
    FText += text;
    FText += QLatin1String("\r\n");
    if (FText.size() >= kFlushChars)
        FlushBuffer();
}

void TCustomTextExport::FlushBuffer()
{
    if (FText.isEmpty())
        return;
    FBuffer = FText.toUtf8();
    FText.resize(0);
    const char* p = FBuffer.constData();
    qsizetype left = FBuffer.size();
    while (left > 0) {
        const ssize_t n = ::write(TextFile, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            WriteFailed(TargetFile);
        p += n;
        left -= n;
    }
}
