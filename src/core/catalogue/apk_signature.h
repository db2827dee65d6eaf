#pragma once

#include <QByteArray>
#include <QFlags>
#include <QString>

class QIODevice;

// The signing schemes an APK holds and who signed it, read in this process without
// verifying a digest or a signature: what is present, not whether it holds.

enum class SigningScheme : unsigned {
    V1 = 1,  // JAR signature: META-INF/*.RSA, *.DSA or *.EC
    V2 = 2,  // the APK Signing Block's scheme blocks
    V3 = 4,
    V31 = 8,
};
Q_DECLARE_FLAGS(SigningSchemes, SigningScheme)
Q_DECLARE_OPERATORS_FOR_FLAGS(SigningSchemes)

// The largest APK Signing Block read; real ones take a few KiB.
inline constexpr qint64 MaxSigningBlockBytes = 16 * 1024 * 1024;
// The largest META-INF signature block file read.
inline constexpr qint64 MaxSignatureFileBytes = 1024 * 1024;

struct ApkSignature
{
    SigningSchemes Schemes; // the schemes present; none when damaged
    // A scheme's data, the signing block or the archive itself cannot be read as one:
    // the signer is then empty, whatever other schemes hold.
    bool Damaged = false;
    // The SHA-256 of the DER certificate of the first signer of the strongest scheme
    // present (v3.1, v3, v2, v1), as 64 lower-case hex digits; for a v3 key rotation
    // the current signer. Empty when unsigned or damaged.
    QString Signer;
    // Why it is damaged, in a sentence; empty otherwise.
    QString Problem;

    // "v1+v2+v3", "v2", ..., or "unsigned" / "damaged".
    QString SchemeText() const;
};

// The signature of the APK at path. Never throws: a file that cannot be read is damaged.
ApkSignature ReadApkSignature(const QString &path);
// Sets up now what the first certificate read would set up (OpenSSL's configuration and
// the key decoders of its providers), which threads reading their first signatures at
// once would otherwise wait for each other to do. Called on a spare thread beside them.
void PrepareSignatureReading();

// What the APK Signing Block of an archive holds (v2, v3, v3.1 only; no v1): the block
// is found through the ZIP end of central directory. An archive without a block has
// no scheme; one without an end of central directory is damaged. Reads from device
// only what the lengths, each checked against the device's size and
// MaxSigningBlockBytes, allow.
ApkSignature ReadSigningBlock(QIODevice &device);

// The ID-value pairs of a signing block (the bytes between its leading size and its
// trailing size and magic) down to each scheme's first certificate.
ApkSignature ParseSigningBlockPairs(QByteArrayView pairs);
