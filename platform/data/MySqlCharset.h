// A character set of MySQL and MariaDB by the server's name ("latin1", "utf8mb4", "cp1251"), with
// the text codec that writes a statement in it and reads a result from it: a session reads its
// statements in its character_set_client and writes results in its character_set_results, which
// a script may change (SET NAMES latin1 in a dump made with --default-character-set=latin1).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringView>

class TMySqlCharset {
public:
    // utf8mb4, in which every session of ours starts.
    TMySqlCharset() = default;
    // A name the server gives; any case. An empty name stands for NULL (character_set_results =
    // NULL: every column comes in its own character set, names in UTF-8).
    explicit TMySqlCharset(QByteArrayView name);
    // The character set of a result column's charset number, as the server reports it.
    static TMySqlCharset OfNumber(unsigned number);

    // The server's name, lower case; empty for NULL.
    const QByteArray& Name() const { return FName; }
    // Text goes as UTF-8: utf8mb3 (utf8), utf8mb4, binary (the bytes taken as they come) and NULL.
    bool Utf8() const { return FCodec.isEmpty(); }
    // utf8mb3 (utf8) or utf8mb4: the text is read as UTF-8.
    bool Unicode() const;
    bool operator==(const TMySqlCharset& other) const { return FName == other.FName; }

    // The bytes of text in this character set, each raw-byte code point as its byte. False when
    // the character set cannot hold a character of text: *bad is its position, bytes are left empty.
    bool Encode(QStringView text, QByteArray& bytes, qsizetype* bad = nullptr) const;
    // The text of bytes in this character set. A character set we have no codec for is read as
    // UTF-8.
    QString Decode(QByteArrayView bytes) const;
    // A decoder of this character set, for many values.
    QStringDecoder Decoder() const;

private:
    QByteArray FName = QByteArrayLiteral("utf8mb4");
    // The name of the Qt codec (ICU's), empty for UTF-8; "?" for a character set without one.
    QByteArray FCodec;
};
