// Feeds arbitrary bytes to the INI parser and checks that nothing read is lost on the way back:
// writing the parsed file and parsing it again gives the same lines and the same sections, keys
// and values; and a file built afresh from those values through SetValue reads them back
// exactly, for every name and value an INI line can hold.
#include "platform/IniFile.h"

#include <QList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <tuple>

namespace {
using Entry = std::tuple<QString, QString, QString>;

QList<Entry> Flatten(const IniDocument& doc)
{
    QList<Entry> out;
    for (const QString& section : doc.Sections())
        for (const QString& key : doc.Keys(section))
            out.append({section, key, doc.Value(section, key).value_or(QStringLiteral("<missing>"))});
    return out;
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "INI round trip broken: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const IniDocument doc = ParseIni(bytes);
    const QList<Entry> entries = Flatten(doc);

    const QByteArray written = SerializeIni(doc);
    const IniDocument again = ParseIni(written);
    if (again.Lines.size() != doc.Lines.size() || again.Bom != doc.Bom)
        Fail("line structure");
    // The style comes from the first line break; a file without any gains one when written.
    if (bytes.contains('\n') && again.CrLf != doc.CrLf)
        Fail("line break style");
    for (qsizetype i = 0; i < doc.Lines.size(); ++i)
        if (again.Lines.at(i).Raw != doc.Lines.at(i).Raw || again.Lines.at(i).What != doc.Lines.at(i).What)
            Fail("line bytes");
    if (Flatten(again) != entries)
        Fail("entries after rewrite");
    if (SerializeIni(again) != written)
        Fail("rewrite not stable");

    IniDocument fresh;
    QList<Entry> stored;
    for (const Entry& e : entries) {
        try {
            fresh.SetValue(std::get<0>(e), std::get<1>(e), std::get<2>(e));
            stored.append(e);
        } catch (const EIniFileException&) {
            // Names or values no INI line can hold are refused, not mangled.
        }
    }
    const IniDocument reread = ParseIni(SerializeIni(fresh));
    for (const Entry& e : stored)
        if (reread.Value(std::get<0>(e), std::get<1>(e)) != std::get<2>(e))
            Fail("value written through SetValue");
    if (Flatten(reread).size() != stored.size())
        Fail("entry count written through SetValue");
    return 0;
}
