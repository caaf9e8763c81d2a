// Block-based message digests: a small class family and its MD5 member (RFC 1321), and the
// query hash the workbench keys saved grid layouts by.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

class TMessageDigest {
public:
    virtual ~TMessageDigest() = default;
    TMessageDigest(const TMessageDigest&) = delete;
    TMessageDigest& operator=(const TMessageDigest&) = delete;

    // Feeds bytes; raises "Message digest already complete." after Finish.
    void Transform(const void* M, std::size_t length);
    // Feeds the UTF-8 bytes of a text.
    void TransformString(const QString& text);
    // Completes the digest; raises "Message digest already complete." the second time.
    virtual void Finish();
    // Makes the digest ready for a new message.
    virtual void Reset();
    virtual QString Name() const = 0;
    // Lower-case hexadecimal, two digits per byte; raises "Message digest not complete." before Finish.
    QString HexDigest() const;
    QByteArray Digest() const;

    int BlockSize() const { return FBlockSize; }
    int DigestSize() const { return FDigestSize; }
    bool Complete() const { return FComplete; }

protected:
    // Raises "TMessageDigest.CreateInternal: BlockSize <= 0." or "... DigestSize <= 0.".
    TMessageDigest(int blockSize, int digestSize);
    // Processes whole blocks; derived digests compress, then call the base, which counts them.
    virtual void TransformBlocks(const std::uint8_t* blocks, std::size_t count);
    void CheckComplete() const;

    int FBlockSize;
    int FDigestSize;
    std::vector<std::uint8_t> FBuffer;
    std::size_t FBuffered = 0;
    std::uint64_t FBlocks = 0;
    std::vector<std::uint8_t> FDigest;
    bool FComplete = false;
};

class TMD4Family : public TMessageDigest {
public:
    void Reset() override;
    void Finish() override;

protected:
    // Raises "TMD4Family.InitializeChainingValues: InitialChainingValues = nil." without values.
    TMD4Family(int blockSize, int digestSize, bool bigEndian, const std::uint32_t* initialChainingValues);

    std::vector<std::uint32_t> FChainingValues;
    std::vector<std::uint32_t> FInitialChainingValues;
    bool FBigEndian;
};

class TMD5 : public TMD4Family {
public:
    TMD5();
    QString Name() const override { return QStringLiteral("MD5"); }

protected:
    // Raises "TMD5.TransformBlocks: Addr(Blocks) = nil." for a null pointer.
    void TransformBlocks(const std::uint8_t* blocks, std::size_t count) override;
};

// The key of a statement: MD5 of the text fed 16 times, 32 lower-case hexadecimal digits.
// Callers pass the lower-cased statement.
QString QueryHash(const QString& text);
