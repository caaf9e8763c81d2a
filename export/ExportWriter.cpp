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
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

using namespace EC_Strings;

// ---------------------------------------------------------------------------------------------
// Temporary files

namespace {

// Keeps the names of the temporary files made for viewing exports, guarded by a mutex. Files are
// added while exports run, and all of them are removed by DeleteAll or at program exit.
class TTempFileList {
public:
    ~TTempFileList() { DeleteAll(); }
    void Add(const QString& name)
    {
        std::lock_guard lock(FMutex);
        FNames << name;
    }
    // Returns a copy taken under the lock, so callers can walk it while other threads add names.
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
        // The names are forgotten even when unlink failed, so a later call does not try those
        // files again.
        FNames.clear();
    }

private:
    std::mutex FMutex;
    QStringList FNames;
};

// The function-local static is created on first use. Its destructor runs at program exit and
// deletes whatever files are still listed.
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
    // An empty or unset TMPDIR falls through to Qt's path.
    const QString env = qEnvironmentVariable("TMPDIR");
    if (!env.isEmpty())
        return env;
    const QString qt = QDir::tempPath();
    // If Qt also gives nothing, /tmp is used.
    return qt.isEmpty() ? QStringLiteral("/tmp") : qt;
}
} // namespace

QString GetExportTempDir(const QString& name)
{
    QString dir = TempFolder();
    // A TMPDIR of "/var/tmp" and a name "expA.txt" give "/var/tmp/expA.txt"; a folder that already
    // ends in '/' gets no second one.
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + name;
}

QString ChangeFileExtension(const QString& name, const QString& extension)
{
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only a dot after the last '/' starts an extension. "/a.b/c" with "csv" gives "/a.b/c.csv",
    // and "/x/r.txt" with an empty extension gives "/x/r".
    const QString stem = dot > slash ? name.left(dot) : name;
    return extension.isEmpty() ? stem : stem + QLatin1Char('.') + extension;
}

QString TCustomExport::MakeTempFileName(const QString& extension)
{
    // Created exclusively, so no other file (or link) of that name is ever written through.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // "exp" plus the random value as eight upper-case hex digits padded with zeros: 0x1A2B
        // gives "exp00001A2B".
        QString base = QStringLiteral("exp") +
                       QString::number(QRandomGenerator::global()->generate(), 16).toUpper().rightJustified(8, u'0');
        if (!extension.isEmpty())
            base += QLatin1Char('.') + extension;
        const QString name = GetExportTempDir(base);
        // O_EXCL makes open fail with EEXIST when the name is taken, which only leads to another
        // try. Mode 0600 leaves the file to its owner, and O_CLOEXEC keeps the descriptor out of
        // any process started later, such as the viewer.
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            // The empty file reserves the name until the writer opens it. Listing it here is what
            // gets it deleted later.
            TempFiles().Add(name);
            return name;
        }
        // Any error other than a name already taken ends the search at once, with the system's
        // text for errno.
        if (errno != EEXIST)
            throw Exception(Format(QStringLiteral("Cannot create a temporary export file in \"%s\": %s"),
                                   {TempFolder(), QString::fromLocal8Bit(std::strerror(errno))}));
    }
    // Reached only after 100 names in a row were already taken.
    throw Exception(Format(QStringLiteral("Cannot create a temporary export file in \"%s\"."), {TempFolder()}));
}

// ---------------------------------------------------------------------------------------------
// Text helpers

bool IsBlank(QStringView text)
{
    // Any code unit up to 32 counts as blank, so spaces and control characters both do; an empty
    // text is blank.
    for (QChar c : text)
        if (c.unicode() > 32)
            return false;
    return true;
}

QString DashLine(int n)
{
    // Zero or negative counts give an empty string.
    return n > 0 ? QString(n, QLatin1Char('-')) : QString();
}

QString StripControlChars(QStringView text)
{
    QString out;
    AppendStripped(out, text);
    return out;
}

// Every code unit below 32 is dropped, including tab, CR and LF: "a\tb\r\n" becomes "ab".
void AppendStripped(QString& out, QStringView text)
{
    // Runs without control characters go in one piece.
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    qsizetype from = 0;
    for (qsizetype i = 0; i < n; ++i)
        if (s[i] < 32) {
            out.append(QStringView(s + from, i - from));
            from = i + 1;
        }
    // Appends the run after the last control character, or the whole text when there was none.
    out.append(QStringView(s + from, n - from));
}

void AppendUtf8(QByteArray& out, QStringView text)
{
    // Appends to whatever out already holds, starting at its current size.
    const qsizetype start = out.size();
    const qsizetype n = text.size();
    // At most three bytes for each UTF-16 unit; the unused end is cut again below.
    out.resize(start + 3 * n);
    char* p = out.data() + start;
    const char16_t* s = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        // ASCII takes one byte. Below 0x800 two bytes are used: 0xE9 gives 0xC3 and 0xA9.
        if (c < 0x80) {
            *p++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *p++ = static_cast<char>(0xC0 | (c >> 6));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (!QChar::isSurrogate(c)) {
            *p++ = static_cast<char>(0xE0 | (c >> 12));
            *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
            // A valid pair becomes one code point written as four bytes: D83D DE00 gives U+1F600,
            // encoded as F0 9F 98 80.
            const char32_t u = QChar::surrogateToUcs4(c, s[i + 1]);
            // Skips the low surrogate, which the code point already holds.
            ++i;
            *p++ = static_cast<char>(0xF0 | (u >> 18));
            *p++ = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            *p++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (u & 0x3F));
        } else {
            // A surrogate without its partner: whatever Qt's own encoder puts for it.
            const QByteArray lone = QStringView(s + i, 1).toUtf8();
            std::memcpy(p, lone.constData(), static_cast<std::size_t>(lone.size()));
            p += lone.size();
        }
    }
    // Shrinks out to the bytes actually written.
    out.resize(p - out.constData());
}

QString ListText(const QStringList& lines)
{
    QString out;
    // Every line gets CR LF, the last one too; an empty list gives an empty string.
    for (const QString& line : lines)
        out += line + QLatin1String("\r\n");
    return out;
}

// Returns the code page byte for c, or -1 when the code page has none. ASCII and 0xA0 to 0xFF keep
// their own values.
int Windows1252Code(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    // The printable characters that code page keeps at 0x80 to 0x9F.
    static const char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    // Entry i stands for byte 0x80 + i. Zero entries hold no character, and the u != 0 test keeps
    // them from matching.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u && u != 0)
            return 0x80 + i;
    return -1;
}

QByteArray ToWindows1252(QStringView text, qsizetype maxBytes, bool* altered)
{
    QByteArray out;
    // A negative maxBytes means no limit. Otherwise there is at most one byte per character, and a
    // surrogate pair counts as one.
    const qsizetype n = maxBytes < 0 ? text.size() : std::min(text.size(), maxBytes);
    out.reserve(n);
    bool replaced = false;
    qsizetype i = 0;
    for (; i < text.size() && out.size() < n; ++i) {
        const QChar c = text[i];
        // A high surrogate followed by its low one is read as one character. Windows1252Code
        // rejects the surrogate, so the pair becomes a single '?'.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        const int code = Windows1252Code(c);
        replaced = replaced || code < 0;
        out += code < 0 ? '?' : static_cast<char>(code);
    }
    // Altered means something was replaced, or characters were left over: "abcdef" with maxBytes 4
    // gives "abcd", with *altered true.
    if (altered)
        *altered = replaced || i < text.size();
    return out;
}

// The same mapping as ToWindows1252, but with no limit and no report of replacements. out grows by
// one byte per unit and is cut back where pairs took only one byte.
void AppendWindows1252(QByteArray& out, QStringView text)
{
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char* p = out.data() + start;
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c < 0x80) {
            *p++ = static_cast<char>(c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1]))
            ++i;
        const int code = Windows1252Code(QChar(c));
        *p++ = code < 0 ? '?' : static_cast<char>(code);
    }
    out.resize(p - out.constData());
}

// Any unit of 0x80 or above without a code page byte fails the check, surrogates included.
bool FitsWindows1252(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80 && Windows1252Code(c) < 0)
            return false;
    return true;
}

QString InsertBeforeChar(QStringView text, QChar c, QChar prefix)
{
    QString out;
    out.reserve(text.size() + 8);
    AppendInsertBeforeChar(out, text, c, prefix);
    return out;
}

// "a\"b" with c and prefix both '"' gives "a\"\"b". Each found character goes out after the
// prefix, and the search goes on after it.
void AppendInsertBeforeChar(QString& out, QStringView text, QChar c, QChar prefix)
{
    qsizetype from = 0;
    for (qsizetype at; (at = text.indexOf(c, from)) >= 0; from = at) {
        out.append(text.mid(from, at - from));
        out.append(prefix);
        // The character itself starts the next piece.
        out.append(c);
        ++at;
    }
    out.append(text.mid(from));
}

QString DoubleQuoted(QStringView text)
{
    QString out;
    out.reserve(text.size() + 2);
    AppendDoubleQuoted(out, text);
    return out;
}

// CSV-style quoting: say "hi" becomes "say ""hi""" with its outer quotes added.
void AppendDoubleQuoted(QString& out, QStringView text)
{
    out.append(QLatin1Char('"'));
    AppendInsertBeforeChar(out, text, u'"', u'"');
    out.append(QLatin1Char('"'));
}

// Fields are numbered from 1 and split at ';'. In "a;b;;c", field 3 is "" and field 4 is "c";
// field 5, or any n below 1, throws.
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

// Replaces number conversions in a footer with the exported count and leaves any other text as it
// is. "%%" gives "%".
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
        // The width may have up to three digits and the precision up to two. In "%1234f" the
        // fourth digit stops the scan, and the '4' is then not a type.
        while (k < n && pattern[k].unicode() >= '0' && pattern[k].unicode() <= '9' && digits < 3)
            ++k, ++digits;
        if (k < n && pattern[k] == QLatin1Char('.')) {
            ++k;
            digits = 0;
            while (k < n && pattern[k].unicode() >= '0' && pattern[k].unicode() <= '9' && digits < 2)
                ++k, ++digits;
        }
        // The type letter is lowered, so "%F" counts as well.
        const QChar type = k < n ? pattern[k].toLower() : QChar();
        if (type == QLatin1Char('f') || type == QLatin1Char('e') || type == QLatin1Char('g') ||
            type == QLatin1Char('n')) {
            // The whole conversion, such as "%8.2f", goes to Format with the count as its only
            // argument. "%d" does not match, so it stays in the text as typed.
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
    // Set true only after every step below has succeeded; the destructors act on an export only
    // when it is set.
    Constructed = false;
    // An invalid source stops with EExportAbort before any other field is set.
    if (!source->ValidateSource())
        throw EExportAbort();
    LastItemNumber = 0;
    FileName = fileName;
    source->CaptionPadding = 1;
    Extension = ExportTypeExtensions[type];
    HasFileName = HasText(fileName);
    Settings = RegionalSettings();
    // The progress form is sized to ItemCount and exists only when ShowProgress is set.
    if (source->Options().Contains(ShowProgress))
        ProgressForm = CreateProgressForm(rsExporting, QString(), rsProgressTime, source->ItemCount);
    Constructed = true;
}

TCustomExport::~TCustomExport()
{
    // Only a viewing export with no file name and a started viewer waits here. ViewerInstance is
    // set in TCustomShellViewExport's destructor, which runs before this one.
    if (!Constructed || HasFileName || ViewerInstance == 0)
        return;
    // Give the viewer a moment to come up; when it has not taken the foreground, step aside so
    // the user sees it.
    QElapsedTimer timer;
    timer.start();
    // Events are processed for about 250 ms, with 10 ms pauses between rounds.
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
    if (ProgressForm)
        ProgressForm->Show();
    // Each column's width starts at its caption's length, and WriteItem widens it to the longest
    // value.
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
    // Values beyond the number of columns are not measured. A caption "Name" with the values "Al"
    // and "Bernadette" ends at width 10.
    const std::size_t n = std::min(values.size(), ColumnWidths.size());
    for (std::size_t i = 0; i < n; ++i)
        ColumnWidths[i] = std::max(ColumnWidths[i], static_cast<int>(values[i].Value.size()));
}

void TCustomExport::WriteFooter()
{
    // The callback runs first and receives the number of items exported.
    if (Source->OnWriteFooter)
        Source->OnWriteFooter(Source, Source->ItemsExported);
    // The footer lines are joined with CR LF so that one pattern covers all of them, and are split
    // again afterwards. An empty result gives an empty list rather than one empty line.
    const QString text = FormatFooterText(Source->Footer().join(QStringLiteral("\r\n")),
                                          static_cast<double>(static_cast<float>(Source->ItemsExported)), Settings);
    Source->FooterLines = text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
}

QString FailureText(const QString& message, const std::exception& e)
{
    // The cause goes with the message: "No space left on device" tells the user what to mend.
    const QString cause = QString::fromUtf8(e.what());
    return cause.isEmpty() ? message : message + QStringLiteral("\r\n\r\n") + cause;
}

void TCustomExport::HandleError(const std::exception& e)
{
    Dialogs().MessageDlg(FailureText(rsExportFailed, e), mtError, mbOK);
}

bool TCustomExport::Run()
{
    // Events still waiting are handled before the source is checked and read.
    TApplication::ProcessMessages();
    if (!Source->ValidateSource())
        return false;
    Source->GetColumns(Source->Columns);
    Source->GetLeftOutColumns(FLeftOutColumns);
    if (Source->Options().Contains(NumberRows))
        Source->Columns.insert(Source->Columns.begin(), TExportColumn{rsItem, std::nullopt});

    // The override cursor needs a QApplication; under a plain QCoreApplication it is left out, and
    // so is restoring it.
    const bool gui = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (gui)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    auto* owner = qobject_cast<QWidget*>(Source->parent());
    // Only an owner that was enabled is disabled and remembered, so the cleanup re-enables only
    // what this run disabled.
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
                // Errors from CloseSource are swallowed, because a destructor must not throw while
                // the owner and the cursor still need restoring.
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
    // Set only after OpenSource has returned, so a source that failed to open is never closed.
    cleanup.opened = true;
    TAutoCleanupStringList values;
    try {
        // The order is fixed: output opened, header, counters reset, then one WriteItem per item,
        // footer and finally EndOutput. Each item's number is the exported count at that point.
        BeginOutput();
        WriteHeader(Source->Columns);
        Source->ResetCounters();
        while (Source->HasMoreItems()) {
            Source->GetNextItem(values);
            WriteItem(values, Source->ItemsExported);
            if (ProgressForm)
                ProgressForm->StepProgress(Source->ItemsExported);
        }
        WriteFooter();
        EndOutput();
        result = true;
    } catch (const std::exception& e) {
        HandleError(e);
        ProgressForm.reset();
        result = false;
    }
    // TCustomShellViewExport's destructor reads this to decide whether to open the viewer.
    Completed = result;
    return result;
}

// Every call counts one cell. Columns grows to fit the column and flags it, so Note(3) on an empty
// list gives four entries with only [3] set. A negative column is counted but not listed.
void TCustomExport::TNotedCells::Note(int column)
{
    ++Count;
    if (column < 0)
        return;
    if (static_cast<std::size_t>(column) >= Columns.size())
        Columns.resize(static_cast<std::size_t>(column) + 1);
    Columns[static_cast<std::size_t>(column)] = true;
}

namespace {
// The first few columns by caption; a long list helps nobody.
QString ColumnNamesText(const QStringList& captions)
{
    // At most ten captions are named: twelve give ten quoted names and " and 2 more".
    constexpr qsizetype kNamed = 10;
    QStringList names;
    for (qsizetype i = 0; i < std::min(captions.size(), kNamed); ++i)
        names << QLatin1Char('"') + captions[i] + QLatin1Char('"');
    QString columns = names.join(QStringLiteral(", "));
    if (captions.size() > kNamed)
        columns += Format(QStringLiteral(" and %d more"), {static_cast<int>(captions.size() - kNamed)});
    return columns;
}
} // namespace

QString TCustomExport::NotedCellsText(const TNotedCells& cells, const QString& pattern) const
{
    // No noted cells give an empty text, which ReportLosses skips.
    if (cells.Count == 0)
        return {};
    QStringList captions;
    for (std::size_t i = 0; i < cells.Columns.size(); ++i)
        if (cells.Columns[i])
            captions << (i < Source->Columns.size() ? Source->Columns[i].Caption : QString::number(i + 1));
    return Format(pattern, {cells.Count, ColumnNamesText(captions)});
}

// Left-out binary columns come first, then the writer's own losses without the empty ones. All of
// them go into one warning, separated by blank lines, and there is no dialog when nothing was
// lost.
void TCustomExport::ReportLosses(const QStringList& writerLosses) const
{
    QStringList warnings;
    if (!FLeftOutColumns.isEmpty())
        warnings << Format(rsBinaryColumnsLeftOut, {ExportTypeNames[WriterType], ColumnNamesText(FLeftOutColumns)});
    for (const QString& loss : writerLosses)
        if (!loss.isEmpty())
            warnings << loss;
    if (!warnings.isEmpty())
        Dialogs().MessageDlg(warnings.join(QStringLiteral("\r\n\r\n")), mtWarning, mbOK);
}

// Returns a reference into values or into the item's info, so it stays valid only while values
// does. The display text wins when the info says it has one.
const QString& TCustomExport::CellText(const TAutoCleanupStringList& values, int i)
{
    const TExportValue& v = values[static_cast<std::size_t>(i)];
    if (v.Info && v.Info->HasText)
        return v.Info->DisplayText;
    return v.Value;
}

// With ',' as the decimal separator, "1234.5" becomes "1234,5". Text with two dots, with a ','
// already in it, or that does not read as a number stays as it is.
QString TCustomExport::CellNumberText(const QString& value, const std::optional<TExportItemInfo>& info) const
{
    // Value strings hold numbers with "."; the fallback shows them as the user writes them.
    QString plain = value;
    if (Settings.DecimalSeparator != QLatin1Char('.')) {
        const qsizetype dot = plain.indexOf(QLatin1Char('.'));
        if (dot >= 0 && plain.indexOf(QLatin1Char('.'), dot + 1) < 0 && !plain.contains(Settings.DecimalSeparator)) {
            bool ok = false;
            plain.toDouble(&ok);
            if (ok)
                plain[dot] = Settings.DecimalSeparator;
            else
                plain = value;
        }
    }
    // With info, the display text is cleaned and the localized value above is the fallback;
    // without info, that value is the result.
    return info ? CleanNumberText(info->DisplayText, plain) : plain;
}

// Returns text as a plain number in the user's separators, or fallback when it is not one. With
// '.' for thousands and ',' for decimals, " 1.234,50 " gives "1234,50", while "$12" gives
// fallback.
QString TCustomExport::CleanNumberText(const QString& text, const QString& fallback) const
{
    auto digitOrDecimal = [&](QChar c) {
        return (c.unicode() >= '0' && c.unicode() <= '9') || c == Settings.DecimalSeparator;
    };
    // Most texts are clean already: nothing to trim or remove, so the text itself, uncopied.
    if (const qsizetype n = text.size(); n > 0 && !IsBlankOrControl(text[0]) && !IsBlankOrControl(text[n - 1])) {
        // The fast path accepts a leading '-' or a digit or decimal separator, then digits and
        // decimal separators only, with no thousands separator anywhere.
        bool clean = text[0] != Settings.ThousandSeparator && (text[0] == QLatin1Char('-') || digitOrDecimal(text[0]));
        for (qsizetype i = 1; clean && i < n; ++i)
            clean = text[i] != Settings.ThousandSeparator && digitOrDecimal(text[i]);
        if (clean)
            return text;
    }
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
    if (!(cleaned[0] == QLatin1Char('-') || digitOrDecimal(cleaned[0])))
        return fallback;
    for (qsizetype i = 1; i < cleaned.size(); ++i)
        if (!digitOrDecimal(cleaned[i]))
            return fallback;
    return cleaned;
}

namespace {
// Whether s is a complete floating-point literal: optional sign, digits, optional fraction,
// optional exponent. The character at `point` (when not -1) reads as "." whatever it is.
bool IsFloatLiteral(QStringView s, qsizetype point)
{
    const qsizetype n = s.size();
    auto at = [&](qsizetype k) { return k == point ? u'.' : s[k].unicode(); };
    auto isDigit = [&](qsizetype k) { return k < n && at(k) >= '0' && at(k) <= '9'; };
    qsizetype i = 0;
    if (i < n && (at(i) == '+' || at(i) == '-'))
        ++i;
    int mantissa = 0;
    while (isDigit(i))
        ++i, ++mantissa;
    if (i < n && at(i) == '.') {
        ++i;
        while (isDigit(i))
            ++i, ++mantissa;
    }
    if (mantissa == 0)
        return false;
    if (i < n && (at(i) == 'e' || at(i) == 'E')) {
        ++i;
        if (i < n && (at(i) == '+' || at(i) == '-'))
            ++i;
        if (!isDigit(i))
            return false;
        while (isDigit(i))
            ++i;
    }
    return i == n;
}
} // namespace

bool TCustomExport::IsNumberText(QStringView text) const
{
    const QChar separator = Settings.DecimalSeparator;
    // In a ',' locale any '.' rejects the text, so "1.5" does not count as a number there.
    if (separator != QLatin1Char('.') && text.contains(QLatin1Char('.')))
        return false;
    // Blanks around the literal are allowed, as the platform's conversion allows them. A
    // separator that is a blank itself could be trimmed away: that rare case reads a copy.
    if (separator.isSpace())
        return IsFloatLiteral(DotDecimal(text.toString()).trimmed(), -1);
    // Otherwise the text is read in place, its first decimal separator standing for ".".
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    // The separator's index in text is moved into the trimmed view. In " 2,5 ", the separator at 2
    // becomes 1 in "2,5". Only the first separator stands for '.', so a second one makes the text
    // fail.
    const qsizetype offset = trimmed.data() - text.data();
    const qsizetype point = separator == QLatin1Char('.') ? -1 : text.indexOf(separator);
    return IsFloatLiteral(trimmed, point < 0 ? -1 : point - offset);
}

int TCustomExport::GetCellKind(int column, QStringView text) const
{
    const TExportOptions options = Source->Options();
    // LastItemNumber stays 0 until WriteItem records an item, so while column headers are shown
    // every cell counts as text.
    if (LastItemNumber == 0 && options.Contains(ShowColHeaders))
        return ckText;
    const auto& columns = Source->Columns;
    // A column's own kind wins over anything read from its text, unless that kind is ckOther.
    if (column >= 0 && static_cast<std::size_t>(column) < columns.size() && columns[column].Info &&
        columns[column].Info->Kind != ckOther)
        return columns[column].Info->Kind;
    // The row-number column is always a number; otherwise the text decides.
    if ((column == 0 && options.Contains(NumberRows)) || IsNumberText(text))
        return ckNumber;
    return ckOther;
}

// Tab and LF are replaced by the texts given, and every other character below 32, CR included, is
// dropped. "a\r\nb" with " " for line breaks gives "a b".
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

// Keeps the characters found in allowed, in their order; all others are dropped.
QString TCustomExport::KeepChars(QStringView text, QStringView allowed)
{
    QString out;
    for (QChar c : text)
        if (allowed.contains(c))
            out += c;
    return out;
}

void TCustomExport::AppendDotDecimal(QString& out, QStringView text) const
{
    // Only the first decimal separator becomes '.': "1,5" gives "1.5".
    const qsizetype at = Settings.DecimalSeparator == QLatin1Char('.') ? -1 : text.indexOf(Settings.DecimalSeparator);
    if (at < 0) {
        out.append(text);
        return;
    }
    out.append(text.left(at));
    out.append(QLatin1Char('.'));
    out.append(text.mid(at + 1));
}

// Without control characters the value itself is returned, uncopied. Otherwise the result lives in
// scratch, so the caller must keep scratch as long as it uses the reference.
const QString& TCustomExport::WithoutControlChars(const QString& value, QString& scratch)
{
    for (QChar c : value)
        if (c.unicode() < 32) {
            scratch = StripControlChars(value);
            return scratch;
        }
    return value;
}

QString TCustomExport::DotDecimal(const QString& text) const
{
    if (Settings.DecimalSeparator == QLatin1Char('.'))
        return text;
    QString s = text;
    // Only the first separator is replaced, as in AppendDotDecimal.
    const qsizetype at = s.indexOf(Settings.DecimalSeparator);
    if (at >= 0)
        s[at] = QLatin1Char('.');
    return s;
}

namespace {
bool IsAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// The value of the count digits at s[at], all of which must be digits; -1 otherwise.
int Digits(QStringView s, qsizetype at, qsizetype count)
{
    // Digits("0731", 1, 2) gives 73. A range that runs past the end, or that holds a non-digit,
    // gives -1.
    if (at < 0 || at + count > s.size())
        return -1;
    int v = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        if (!IsAsciiDigit(s[i]))
            return -1;
        v = v * 10 + (s[i].unicode() - '0');
    }
    return v;
}

// Value strings are the fields' invariant texts: dates as yyyy-mm-dd, times as hh:mm:ss, with an
// optional fraction of a second of up to nine digits; the time follows the date after a blank
// or a "T". Read by hand: this runs for every date cell.
std::optional<TDateTime> IsoDateTime(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    TDateTime value = 0;
    // The date needs four digits, '-', two digits, '-' and two digits in the first ten characters.
    const bool hasDate = t.size() >= 10 && Digits(t, 0, 4) >= 0 && t[4] == QLatin1Char('-') && Digits(t, 5, 2) >= 0 &&
                         t[7] == QLatin1Char('-') && Digits(t, 8, 2) >= 0;
    if (hasDate) {
        const QDate d(Digits(t, 0, 4), Digits(t, 5, 2), Digits(t, 8, 2));
        // Month 13 or day 31 in a 30-day month gives no value.
        if (!d.isValid())
            return std::nullopt;
        value = EncodeDate(d.year(), d.month(), d.day());
        i = 10;
        // A text that is only a date ends here, with the time part zero.
        if (i == t.size())
            return value;
        // A time may follow, after its separator.
        if (t[i] != QLatin1Char(' ') && t[i] != QLatin1Char('T'))
            return std::nullopt;
        ++i;
    } else if (t[0] == QLatin1Char(' ') || t[0] == QLatin1Char('T')) {
        i = 1;
    }
    // hh or h, ":", mm, then optionally ":" ss and optionally "." and one to nine digits.
    qsizetype hourDigits = 0;
    // One or two hour digits, then ':'. "123:00" stops after two digits at '3' and gives no value.
    while (hourDigits < 2 && i + hourDigits < t.size() && IsAsciiDigit(t[i + hourDigits]))
        ++hourDigits;
    if (hourDigits == 0 || i + hourDigits >= t.size() || t[i + hourDigits] != QLatin1Char(':'))
        return std::nullopt;
    const int h = Digits(t, i, hourDigits);
    i += hourDigits + 1;
    const int n = Digits(t, i, 2);
    if (n < 0)
        return std::nullopt;
    i += 2;
    int sec = 0, ms = 0;
    if (i < t.size()) {
        if (t[i] != QLatin1Char(':') || (sec = Digits(t, i + 1, 2)) < 0)
            return std::nullopt;
        i += 3;
        if (i < t.size()) {
            if (t[i] != QLatin1Char('.'))
                return std::nullopt;
            const qsizetype from = ++i;
            while (i < t.size() && IsAsciiDigit(t[i]))
                ++i;
            const qsizetype digits = i - from;
            // One to nine digits, and they must end the text.
            if (digits < 1 || digits > 9 || i != t.size())
                return std::nullopt;
            // The first three digits, padded with zeros: the milliseconds.
            for (qsizetype k = 0; k < 3; ++k)
                ms = ms * 10 + (k < digits ? t[from + k].unicode() - '0' : 0);
        }
    }
    // Ranges are checked after parsing, so "24:00" and "12:60" give no value.
    if (h > 23 || n > 59 || sec > 59)
        return std::nullopt;
    return value + EncodeTime(h, n, sec, ms);
}
} // namespace

bool TCustomExport::IsTimeBeyondDay(const QString& text)
{
    // Blanks, an optional "-", hours of any length, ":" and two digits of minutes, optionally
    // ":" and two of seconds with an optional fraction, blanks: a duration when negative or of
    // more than 23 hours.
    auto blank = [](QChar c) {
        const char16_t u = c.unicode();
        return u == ' ' || (u >= 9 && u <= 13);
    };
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size && blank(text[i]))
        ++i;
    const bool negative = i < size && text[i] == QLatin1Char('-');
    if (negative)
        ++i;
    const qsizetype hoursFrom = i;
    while (i < size && IsAsciiDigit(text[i]))
        ++i;
    const qsizetype hoursEnd = i;
    // At least one hour digit, ':' and two minute digits are required; anything less is not a
    // duration.
    if (hoursEnd == hoursFrom || i >= size || text[i] != QLatin1Char(':') || Digits(text, i + 1, 2) < 0)
        return false;
    i += 3;
    if (i < size && text[i] == QLatin1Char(':') && Digits(text, i + 1, 2) >= 0) {
        i += 3;
        if (i < size && text[i] == QLatin1Char('.')) {
            ++i;
            while (i < size && IsAsciiDigit(text[i]))
                ++i;
        }
    }
    while (i < size && blank(text[i]))
        ++i;
    // Any text left over, such as " PM" in "1:30 PM", means this is not a duration.
    if (i != size)
        return false;
    // "-0:15" counts as beyond a day, since it is negative; "25:30" counts too, and "23:59:59"
    // does not.
    if (negative)
        return true;
    // The hours as a 32-bit number; one that does not fit counts as 0.
    bool ok = false;
    const int hours = QStringView(text).mid(hoursFrom, hoursEnd - hoursFrom).toInt(&ok);
    // "99999999999:00" does not fit an int, so toInt fails and the result is false.
    return ok && hours > 23;
}

bool TCustomExport::SpreadsheetHoldsNumber(const QString& text, double& value) const
{
    const QString t = Trim(text);
    bool ok = false;
    // The user's separator is tried first, then the invariant text as it stands.
    value = DotDecimal(t).toDouble(&ok);
    // Value strings keep the invariant form whatever the user's separators are.
    if (!ok)
        value = t.toDouble(&ok);
    // A text that reads as infinity or NaN is refused.
    if (!ok || !std::isfinite(value))
        return false;
    // The digits of the mantissa from the first that is not 0; zeros that end a fraction count
    // for nothing.
    int digits = 0, zeros = 0;
    bool started = false, fraction = false;
    // Counts significant digits from the first nonzero one. "1200" counts 4; "1.500" counts 2,
    // because the trailing fraction zeros are dropped; "0.000123" counts 3. A mantissa of 16
    // digits is refused.
    for (const QChar c : t) {
        if (c == QLatin1Char('e') || c == QLatin1Char('E'))
            break;
        if (c == QLatin1Char('.') || c == Settings.DecimalSeparator) {
            fraction = true;
            continue;
        }
        if (!IsAsciiDigit(c))
            continue;
        started = started || c != QLatin1Char('0');
        if (!started)
            continue;
        if (c == QLatin1Char('0') && fraction) {
            ++zeros;
            continue;
        }
        digits += zeros + 1;
        zeros = 0;
    }
    if (!fraction)
        digits += zeros;
    return digits <= 15;
}

TDateTime TCustomExport::ParseDate(const QString& text) const
{
    // ISO text comes first, and its time is cut off by floor.
    if (const auto iso = IsoDateTime(text))
        return std::floor(*iso);
    // Otherwise only digits, blanks and the date separator remain before StrToDate reads the text
    // with the user's settings.
    QString allowed = QStringLiteral("0123456789 ");
    allowed += Settings.DateSeparator;
    return StrToDate(Trim(KeepChars(text, allowed)), Settings);
}

TDateTime TCustomExport::ParseDateTime(const QString& text) const
{
    if (const auto iso = IsoDateTime(text))
        return *iso;
    QString allowed = QStringLiteral("0123456789 ");
    allowed += Settings.DateSeparator;
    allowed += Settings.TimeSeparator;
    // Every character of the AM and PM strings is allowed on its own, not only the whole words.
    allowed += Settings.TimeAMString + Settings.TimePMString;
    return StrToDateTime(Trim(KeepChars(text, allowed)), Settings);
}

QString TCustomExport::DatePattern() const
{
    QString out;
    // Lower-cased, keeping only m, d, y and the date separator. "dd/MM/yyyy" gives "dd/mm/yyyy";
    // "d. MMMM yyyy" with '.' gives "d.mmmmyyyy".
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
    // One zero per currency decimal; a negative count gives none.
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
    // Picks the settings' template and fills it. An index outside the table gives an empty part,
    // and CurrencyFirst sets the order in which the currency string and the zeros fill the two %s.
    auto make = [&](const Part* parts, int count, int index) {
        if (index < 0 || index >= count)
            return QString();
        const Part& p = parts[index];
        return p.CurrencyFirst ? Format(QLatin1String(p.Template), {c, z}) : Format(QLatin1String(p.Template), {z, c});
    };
    // With "$", 2 decimals and both formats 0, the result is
    // "\"$\"#,##0.00_);[Red]\(\"$\"#,##0.00\)".
    return Format(QStringLiteral("%s_);[Red]%s"),
                  {make(kPositive, 4, Settings.CurrencyFormat), make(kNegative, 16, Settings.NegCurrFormat)});
}

int TCustomExport::ColumnTextWidth(int i) const
{
    int k = i;
    if (Source->Options().Contains(NumberRows)) {
        // The row-number column is as wide as "Item" or as the item count's digits, whichever is
        // wider: 12345 items give 5.
        if (i == 0) {
            int width = static_cast<int>(rsItem.size());
            const int count = Source->GetItemCount();
            if (count > 0)
                width = std::max(width, static_cast<int>(QString::number(count).size()));
            return width;
        }
        // The other columns move one place back into the source's own numbering.
        k = i - 1;
    }
    const int configured = Source->ConfiguredColumnWidth(k);
    // A configured width greater than 0 wins over the width the source reports.
    return configured > 0 ? configured : Source->GetColumnWidth(k);
}

void TCustomExport::MaxCaptionLength()
{
    // Starts at 0, so no captions give a width of 0.
    CaptionWidth = 0;
    for (const QString& c : std::as_const(ColumnCaptions))
        CaptionWidth = std::max(CaptionWidth, static_cast<int>(c.size()));
}

QString TCustomExport::TimeStampText() const
{
    // Uses the short date and long time formats of the user's settings, with the moment this runs.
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
    // Both %s of rsViewerFailed take the format's name.
    ViewerErrorText = Format(rsViewerFailed, {name, name});
    // A file the user named is written directly; otherwise a new temporary file with the format's
    // extension is made and listed for deletion.
    TargetFile = HasFileName ? FileName : MakeTempFileName(Extension);
}

TCustomShellViewExport::~TCustomShellViewExport()
{
    // The viewer opens only for a completed export with no file name.
    if (!Constructed || HasFileName || !Completed)
        return;
    try {
        // Setting ViewerInstance makes the base destructor, which runs after this one, wait for
        // the viewer. Exceptions are swallowed, because none may leave a destructor.
        if (Dialogs().ShellOpen(TargetFile))
            ViewerInstance = 1;
        else
            Dialogs().MessageDlg(ViewerErrorText, mtError, mbOK);
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------------------------
// TCustomTextExport

TCustomTextExport::TCustomTextExport(TExportXComponent* source, TExportType type, const QString& fileName)
    : TCustomShellViewExport(source, type, fileName)
{
}

TCustomTextExport::~TCustomTextExport()
{
    // A run that did not end leaves the old file: the writer drops what it wrote.
    TextFile.Abandon();
    // Marks the file closed whatever state the run left it in.
    FileClosed = true;
}

void TCustomTextExport::HandleError(const std::exception& e)
{
    Dialogs().MessageDlg(FailureText(rsTextExportFailed, e), mtError, mbOK);
}

void WriteFailed(const QString& file)
{
    // Called right after a failed write, so errno still holds that failure.
    throw Exception(file + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
}

void WriteAllBytes(TAtomicFileWriter& target, QByteArrayView bytes, const QString& file)
{
    if (!target.Write(bytes))
        throw Exception(file + QStringLiteral(": ") + target.Error());
}

// Partial writes go on from where they stopped, and EINTR retries the call. A write of 0 bytes
// counts as failure, so the loop cannot spin without progress.
void WriteAllBytes(int fd, QByteArrayView bytes, const QString& file)
{
    const char* p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            WriteFailed(file);
        p += n;
        left -= n;
    }
}

// The captions as a list of values with no info, for writing a header row in the form of an item's
// values.
TAutoCleanupStringList CaptionValues(const TExportColumnList& columns)
{
    TAutoCleanupStringList values;
    values.reserve(columns.size());
    for (const TExportColumn& c : columns)
        values.push_back(TExportValue{c.Caption, std::nullopt});
    return values;
}

void OpenTarget(TAtomicFileWriter& target, const QString& file)
{
    // A file the user named keeps its permissions; a new one gets the usual ones.
    if (!target.Open(file, ReplacedFileMode(file)))
        throw Exception(file + QStringLiteral(": ") + target.Error());
}

void CommitTarget(TAtomicFileWriter& target, const QString& file)
{
    if (!target.Commit())
        throw Exception(file + QStringLiteral(": ") + target.Error());
}

void TCustomTextExport::BeginOutput()
{
    OpenTarget(TextFile, TargetFile);
    // Clears text left over from an earlier run before anything new is buffered.
    FText.resize(0);
    FileClosed = false;
}

void TCustomTextExport::EndOutput()
{
    // Buffered text reaches the file before the commit; the loss warnings follow only once the
    // file is committed.
    FlushBuffer();
    FileClosed = true;
    CommitTarget(TextFile, TargetFile);
    ReportLosses({AlteredCellsText(AlteredCellsPattern), TextCellsText(TextCellsPattern)});
}

void TCustomTextExport::Write(QStringView text)
{
    // Text collects as UTF-16 and is encoded in one piece once kFlushChars is reached.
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

void TCustomTextExport::WriteBytes(QByteArrayView bytes)
{
    // Buffered text is flushed first, so text and raw bytes reach the file in the order they were
    // written.
    FlushBuffer();
    WriteAllBytes(TextFile, bytes, TargetFile);
}

void TCustomTextExport::FlushBuffer()
{
    if (FText.isEmpty())
        return;
    FBuffer.resize(0);
    // AnsiText picks Windows-1252, with '?' for unmapped characters; otherwise UTF-8 is used.
    // FBuffer is reused between flushes.
    if (AnsiText)
        AppendWindows1252(FBuffer, FText);
    else
        AppendUtf8(FBuffer, FText);
    FText.resize(0);
    WriteBuffer();
}

// Writes the encoded bytes, throwing with the target's error text when the writer fails.
void TCustomTextExport::WriteBuffer()
{
    WriteAllBytes(TextFile, FBuffer, TargetFile);
}
