/*
 * Finds out which signature schemes an APK carries and the SHA-256 of its signer's certificate.
 * ReadApkSignature first locates the APK Signing Block in front of the ZIP central directory and
 * parses its v2, v3 and v3.1 pairs, then looks for a v1 signature among the META-INF entries, and
 * joins the two results. A broken structure on either path ends in a result marked Damaged with a
 * reason, whereas a missing signature is no damage. Layout and certificates are read here;
 * signatures and digests are not checked against the file's contents.
 */
#include "catalogue/apk_signature.h"

#include <QCryptographicHash>
#include <QFile>
#include <QIODevice>
#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <zip.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// The pair ids ParseSigningBlockPairs reads; pairs with any other id are stepped over.
constexpr quint32 V2BlockId = 0x7109871a;
constexpr quint32 V3BlockId = 0xf05368c0;
constexpr quint32 V31BlockId = 0x1b93ad61;
constexpr char SigningBlockMagic[] = "APK Sig Block 42";
// The fixed part of the end record, without its comment. The comment's length is a 16-bit field,
// so the record starts within the last 22 + 65535 = 65557 bytes.
constexpr qint64 EndRecordSize = 22;
constexpr qint64 MaxZipCommentSize = 0xffff;

// A reader over bytes that never reads past them: every read says whether it fitted.
class Cursor
{
public:
    // Holds a view, not a copy: the bytes must outlive the cursor and the parts it hands out.
    explicit Cursor(QByteArrayView bytes) : m_bytes(bytes) {}
    bool AtEnd() const { return m_at == m_bytes.size(); }
    qsizetype Left() const { return m_bytes.size() - m_at; }

    bool Skip(qsizetype n)
    {
        // Compared with what is left rather than by adding to m_at, so that a huge n cannot
        // overflow.
        if (n < 0 || n > Left())
            return false;
        m_at += n;
        return true;
    }
    std::optional<quint64> Little(int width)
    {
        if (Left() < width)
            return std::nullopt;
        // Built from the highest byte down: the bytes 2A 01 give 0x012A, which is 298. The value
        // holds at most eight bytes, so width must not exceed 8.
        quint64 value = 0;
        for (int i = width - 1; i >= 0; --i)
            value = (value << 8) | quint8(m_bytes.at(m_at + i));
        m_at += width;
        return value;
    }
    std::optional<QByteArrayView> Take(quint64 n)
    {
        // Compared as unsigned 64-bit before the cast, so that a length too large for qsizetype is
        // refused and not wrapped.
        if (n > quint64(Left()))
            return std::nullopt;
        const QByteArrayView part = m_bytes.sliced(m_at, qsizetype(n));
        m_at += qsizetype(n);
        return part;
    }
    // A uint32-length-prefixed part, as the scheme blocks nest them.
    std::optional<QByteArrayView> Prefixed()
    {
        // When the length does not fit, its four bytes are already consumed, so a caller has to
        // give up and not read on.
        const std::optional<quint64> length = Little(4);
        return length ? Take(*length) : std::nullopt;
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

QString Sha256Hex(QByteArrayView der)
{
    return QString::fromLatin1(QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex());
}

// Whether bytes are exactly one DER certificate.
bool IsCertificate(QByteArrayView der)
{
    // d2i_X509 moves p past what it parsed, so p standing at the end shows that nothing follows
    // the certificate.
    const auto *p = reinterpret_cast<const unsigned char *>(der.data());
    X509 *cert = d2i_X509(nullptr, &p, long(der.size()));
    const bool whole = cert && p == reinterpret_cast<const unsigned char *>(der.data()) + der.size();
    X509_free(cert);
    // A failed parse leaves entries in the thread's OpenSSL error queue, where later calls would
    // find them.
    ERR_clear_error();
    return whole;
}

// The first certificate of the first signer of a v2, v3 or v3.1 scheme block, after
// checking that every signer has the parts of its layout; empty when one is missing.
// v2 signer: signed data, signatures, public key. v3 signer: signed data, min and max
// SDK, signatures, public key. Signed data of both: digests, certificates, ...
std::optional<QByteArray> FirstCertificate(QByteArrayView value, bool withSdkRange)
{
    Cursor outer(value);
    const std::optional<QByteArrayView> signersBytes = outer.Prefixed();
    // The list of signers has to fill the value; trailing bytes make the block unreadable.
    if (!signersBytes || !outer.AtEnd())
        return std::nullopt;
    Cursor signers(*signersBytes);
    // Stays empty when the list has no signer, which the caller treats as an unreadable block.
    std::optional<QByteArray> first;
    while (!signers.AtEnd()) {
        const std::optional<QByteArrayView> signerBytes = signers.Prefixed();
        if (!signerBytes)
            return std::nullopt;
        Cursor signer(*signerBytes);
        const std::optional<QByteArrayView> signedData = signer.Prefixed();
        // The order of the tests is the order of the fields: signed data, for v3 the two 4-byte
        // SDK limits, then signatures and public key.
        if (!signedData || (withSdkRange && !signer.Skip(8)) || !signer.Prefixed() || !signer.Prefixed())
            return std::nullopt;
        Cursor data(*signedData);
        // The first call steps over the digests, the second takes the certificates.
        const std::optional<QByteArrayView> certificatesBytes = data.Prefixed() ? data.Prefixed() : std::nullopt;
        if (!certificatesBytes)
            return std::nullopt;
        Cursor certificates(*certificatesBytes);
        const std::optional<QByteArrayView> certificate = certificates.Prefixed();
        if (!certificate || !IsCertificate(*certificate))
            return std::nullopt;
        // Later signers are still parsed for their layout, but do not replace the first
        // certificate.
        if (!first)
            first = certificate->toByteArray();
    }
    return first;
}

// Starts from a fresh result, so schemes and a signer found before the damage are dropped.
ApkSignature Damaged(const QString &problem)
{
    ApkSignature signature;
    signature.Damaged = true;
    signature.Problem = problem;
    return signature;
}

using Zip = std::unique_ptr<zip_t, decltype(&zip_discard)>;
using ZipFile = std::unique_ptr<zip_file_t, decltype(&zip_fclose)>;

// Reads a whole entry into memory. An entry of unknown size or above MaxSignatureFileBytes is
// refused before the buffer is allocated.
std::optional<QByteArray> ReadEntry(zip_t *za, zip_uint64_t index)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)
        || st.size > zip_uint64_t(MaxSignatureFileBytes))
        return std::nullopt;
    ZipFile zf(zip_fopen_index(za, index, 0), &zip_fclose);
    if (!zf)
        return std::nullopt;
    QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
    zip_uint64_t done = 0;
    // zip_fread may deliver less than asked for, so it is repeated; an end of data before st.size
    // counts as a failure, as does an error.
    while (done < st.size) {
        const zip_int64_t n = zip_fread(zf.get(), bytes.data() + done, st.size - done);
        if (n <= 0)
            return std::nullopt;
        done += zip_uint64_t(n);
    }
    return bytes;
}

// The SHA-256 of the certificate of the PKCS#7 signature's first signer; empty when it has none.
std::optional<QString> Pkcs7SignerSha256(const QByteArray &der)
{
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    std::unique_ptr<PKCS7, decltype(&PKCS7_free)> p7(d2i_PKCS7(nullptr, &p, long(der.size())), &PKCS7_free);
    std::optional<QString> sha;
    if (p7 && PKCS7_type_is_signed(p7.get())) {
        // The signer's certificate, matched by issuer and serial among the ones the file holds.
        STACK_OF(X509) *signers = PKCS7_get0_signers(p7.get(), nullptr, 0);
        // The stack may be null or empty when no certificate matches, and sha then stays empty.
        if (signers && sk_X509_num(signers) > 0) {
            unsigned char *out = nullptr;
            // With a null output pointer, i2d_X509 allocates the buffer itself; it is released
            // with OPENSSL_free after hashing.
            const int length = i2d_X509(sk_X509_value(signers, 0), &out);
            if (length > 0)
                sha = Sha256Hex(QByteArrayView(out, length));
            OPENSSL_free(out);
        }
        // Frees the stack alone: the certificates in it still belong to p7.
        sk_X509_free(signers);
    }
    ERR_clear_error();
    return sha;
}

// The v1 signature: the first signature block file by name (each needs its .SF beside it).
ApkSignature ReadJarSignature(const QString &path)
{
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t *source = zip_source_file_create(QFile::encodeName(path).constData(), 0, -1, &ze);
    zip_t *za = source ? zip_open_from_source(source, ZIP_RDONLY, &ze) : nullptr;
    if (!za) {
        // zip_open_from_source takes over the source only on success, so after a failure it is
        // freed here.
        if (source)
            zip_source_free(source);
        // Copied before zip_error_fini, which releases the text the error holds.
        const QString reason = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return Damaged(QStringLiteral("The archive cannot be opened: %1").arg(reason));
    }
    zip_error_fini(&ze);
    const Zip zip(za, &zip_discard);

    static const QRegularExpression blockName(QStringLiteral("^META-INF/([^/]+)\\.(RSA|DSA|EC)$"));
    QStringList names;
    QList<zip_uint64_t> blocks;
    QStringList signatureFiles;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *raw = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!raw)
            continue;
        const QString name = QString::fromUtf8(raw);
        if (!name.startsWith(QLatin1String("META-INF/")))
            continue;
        if (name.endsWith(QLatin1String(".SF")))
            signatureFiles << name;
        else if (blockName.match(name).hasMatch()) {
            // names and blocks grow together: the same position in both means the same entry.
            names << name;
            blocks << zip_uint64_t(i);
        }
    }
    ApkSignature signature;
    // No signature block file means no v1 signature, which is an empty result and not a damaged
    // one.
    if (names.isEmpty())
        return signature;
    signature.Schemes = SigningScheme::V1;
    qsizetype first = 0;
    // Chosen by name, not by place in the archive: META-INF/A.RSA goes before META-INF/B.EC even
    // when stored after it.
    for (qsizetype i = 1; i < names.size(); ++i)
        if (names.at(i) < names.at(first))
            first = i;
    // META-INF/CERT.RSA has the stem CERT and needs META-INF/CERT.SF, compared with case.
    const QString stem = blockName.match(names.at(first)).captured(1);
    if (!signatureFiles.contains(QStringLiteral("META-INF/%1.SF").arg(stem)))
        return Damaged(QStringLiteral("The signature file of %1 is missing").arg(names.at(first)));
    const std::optional<QByteArray> bytes = ReadEntry(za, blocks.at(first));
    if (!bytes)
        return Damaged(QStringLiteral("%1 cannot be read").arg(names.at(first)));
    const std::optional<QString> sha = Pkcs7SignerSha256(*bytes);
    if (!sha)
        return Damaged(QStringLiteral("%1 is no PKCS#7 signature with its signer's certificate").arg(names.at(first)));
    signature.Signer = *sha;
    return signature;
}

std::optional<QByteArray> ReadAt(QIODevice &device, qint64 offset, qint64 size)
{
    // The size is compared with the room after offset, because offset + size could overflow for
    // values taken from the file.
    if (offset < 0 || size < 0 || offset > device.size() || size > device.size() - offset || !device.seek(offset))
        return std::nullopt;
    QByteArray bytes = device.read(size);
    if (bytes.size() != size)
        return std::nullopt;
    return bytes;
}

// The position must lie within bytes. A field that does not fit reads as 0, so callers fetch the
// full record length beforehand.
quint64 LittleAt(const QByteArray &bytes, qsizetype at, int width)
{
    Cursor cursor(QByteArrayView(bytes).sliced(at));
    return cursor.Little(width).value_or(0);
}

// The offset of the central directory, from the end of central directory record
// (and its ZIP64 form when the record says so); empty when there is none.
std::optional<qint64> CentralDirectoryOffset(QIODevice &device)
{
    const qint64 size = device.size();
    if (size < EndRecordSize)
        return std::nullopt;
    const qint64 tailSize = std::min(size, EndRecordSize + MaxZipCommentSize);
    const std::optional<QByteArray> tail = ReadAt(device, size - tailSize, tailSize);
    if (!tail)
        return std::nullopt;
    // The record's comment runs to the end of the file, so its length says where the record is.
    for (qsizetype at = tail->size() - EndRecordSize; at >= 0; --at) {
        // Searches backwards for a record whose comment ends exactly at the end of the file. With
        // a 5-byte comment it starts 27 bytes before the end; the same four marker bytes by chance
        // elsewhere are passed over unless their length field fits too.
        if (LittleAt(*tail, at, 4) != 0x06054b50 || at + EndRecordSize + qint64(LittleAt(*tail, at + 20, 2)) != tail->size())
            continue;
        const qint64 recordOffset = size - tailSize + at;
        const quint64 offset = LittleAt(*tail, at + 16, 4);
        // 0xffffffff says that the real offset is in the ZIP64 record. Any other offset must not
        // lie behind the end record itself.
        if (offset != 0xffffffff)
            return offset <= quint64(recordOffset) ? std::optional<qint64>(qint64(offset)) : std::nullopt;
        // ZIP64: a locator right before the record points at the larger record.
        const std::optional<QByteArray> locator = ReadAt(device, recordOffset - 20, 20);
        if (!locator || LittleAt(*locator, 0, 4) != 0x07064b50)
            return std::nullopt;
        const quint64 recordAt = LittleAt(*locator, 8, 8);
        // The locator's pointer must not lead past the end record; this also keeps the cast to
        // qint64 below in range.
        if (recordAt > quint64(recordOffset))
            return std::nullopt;
        const std::optional<QByteArray> record = ReadAt(device, qint64(recordAt), 56);
        if (!record || LittleAt(*record, 0, 4) != 0x06064b50)
            return std::nullopt;
        const quint64 offset64 = LittleAt(*record, 48, 8);
        // The central directory comes before the ZIP64 record, so a larger offset is refused.
        return offset64 <= recordAt ? std::optional<qint64>(qint64(offset64)) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

QString ApkSignature::SchemeText() const
{
    // Damage hides the schemes, even if some flags were set.
    if (Damaged)
        return QStringLiteral("damaged");
    QStringList parts;
    if (Schemes.testFlag(SigningScheme::V1))
        parts << QStringLiteral("v1");
    if (Schemes.testFlag(SigningScheme::V2))
        parts << QStringLiteral("v2");
    if (Schemes.testFlag(SigningScheme::V3))
        parts << QStringLiteral("v3");
    if (Schemes.testFlag(SigningScheme::V31))
        parts << QStringLiteral("v3.1");
    // Joined from oldest to newest, for example "v1+v2+v3".
    return parts.isEmpty() ? QStringLiteral("unsigned") : parts.join(QLatin1Char('+'));
}

ApkSignature ParseSigningBlockPairs(QByteArrayView pairs)
{
    std::optional<QByteArray> v2;
    std::optional<QByteArray> v3;
    std::optional<QByteArray> v31;
    ApkSignature signature;
    Cursor cursor(pairs);
    while (!cursor.AtEnd()) {
        const std::optional<quint64> length = cursor.Little(8);
        // The length counts the 4-byte id and the value, so 4 is the least and means an empty
        // value. Having checked it against what is left, the two reads below cannot come back
        // empty.
        if (!length || *length < 4 || *length > quint64(cursor.Left()))
            return Damaged(QStringLiteral("The APK Signing Block has a pair of a wrong length"));
        const quint32 id = quint32(*cursor.Little(4));
        const QByteArrayView value = *cursor.Take(*length - 4);
        const auto scheme = [&](SigningScheme which, std::optional<QByteArray> &certificate, bool withSdkRange) {
            // A second block of one scheme is not read: the first is the one a device reads.
            if (signature.Schemes.testFlag(which))
                return true;
            signature.Schemes |= which;
            certificate = FirstCertificate(value, withSdkRange);
            return certificate.has_value();
        };
        bool ok = true;
        if (id == V2BlockId)
            ok = scheme(SigningScheme::V2, v2, false);
        else if (id == V3BlockId)
            ok = scheme(SigningScheme::V3, v3, true);
        else if (id == V31BlockId)
            ok = scheme(SigningScheme::V31, v31, true);
        if (!ok)
            return Damaged(QStringLiteral("The APK Signing Block's scheme block 0x%1 cannot be read")
                               .arg(id, 8, 16, QLatin1Char('0')));
    }
    // The newest scheme names the signer: with v2 and v3 both present, it is the v3 certificate.
    // Pairs may come in any order, so this waits until the loop has ended.
    if (v31)
        signature.Signer = Sha256Hex(*v31);
    else if (v3)
        signature.Signer = Sha256Hex(*v3);
    else if (v2)
        signature.Signer = Sha256Hex(*v2);
    return signature;
}

ApkSignature ReadSigningBlock(QIODevice &device)
{
    const std::optional<qint64> centralDirectory = CentralDirectoryOffset(device);
    if (!centralDirectory)
        return Damaged(QStringLiteral("The file has no ZIP end of central directory"));
    // Before the central directory: the block's size (without its own eight bytes) and the magic.
    constexpr qint64 footerSize = 24;
    // No room for a footer means no signing block. That is an empty result, so a v1 signature can
    // still be found.
    if (*centralDirectory < footerSize)
        return {};
    const std::optional<QByteArray> footer = ReadAt(device, *centralDirectory - footerSize, footerSize);
    if (!footer)
        return Damaged(QStringLiteral("The file cannot be read"));
    // The 16 bytes after the size field are the magic; without it the file simply has no signing
    // block.
    if (QByteArrayView(*footer).sliced(8) != QByteArrayView(SigningBlockMagic))
        return {};
    const quint64 size = LittleAt(*footer, 0, 8);
    // The size leaves out the leading size field, so the block takes size + 8 bytes in front of
    // the central directory. It covers at least the 24-byte footer, and the upper limit is tested
    // before anything of that size is read.
    if (size < quint64(footerSize) || size > quint64(MaxSigningBlockBytes) || size + 8 > quint64(*centralDirectory))
        return Damaged(QStringLiteral("The APK Signing Block has a wrong size"));
    const std::optional<QByteArray> block = ReadAt(device, *centralDirectory - qint64(size) - 8, qint64(size) + 8);
    // The size stands at both ends of the block; differing values mean that the start is not where
    // the footer says.
    if (!block || LittleAt(*block, 0, 8) != size)
        return Damaged(QStringLiteral("The APK Signing Block's two sizes differ"));
    // Leaves out the leading size field and the footer: a size of 4088 gives a block of 4096 bytes
    // with 4064 bytes of pairs.
    return ParseSigningBlockPairs(QByteArrayView(*block).sliced(8, qsizetype(size) + 8 - 8 - footerSize));
}

// Reads the signing block first and returns at once if it is damaged; the archive's v1 entries are
// then read by path through libzip. Damage on either side replaces the whole result.
ApkSignature ReadApkSignature(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Damaged(QStringLiteral("The file cannot be read: %1").arg(file.errorString()));
    ApkSignature block = ReadSigningBlock(file);
    file.close();
    if (block.Damaged)
        return block;
    const ApkSignature jar = ReadJarSignature(path);
    if (jar.Damaged)
        return jar;
    block.Schemes |= jar.Schemes;
    // The v1 signer counts only when the block named none. A file with v1 and v2 reports both
    // schemes and the v2 signer.
    if (block.Signer.isEmpty())
        block.Signer = jar.Signer;
    return block;
}

// Loads the OpenSSL configuration and the providers' key managers up front. The callback does
// nothing, because visiting the managers is what fetches them.
void PrepareSignatureReading()
{
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);
    // Fetching every key manager once fills the store that each certificate's key decoding looks in.
    EVP_KEYMGMT_do_all_provided(nullptr, [](EVP_KEYMGMT *, void *) {}, nullptr);
    // Loading may leave errors in this thread's queue, and they do not belong to any signature
    // read later.
    ERR_clear_error();
}
