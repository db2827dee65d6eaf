#include "store/http_client.h"

#include "common/text.h"
#include "store/curl_library.h"

#include <QScopeGuard>

#include <openssl/crypto.h>

#include <cstring>
#include <memory>

namespace {

struct Sink
{
    QByteArray *body;
    qint64 limit;
    bool overLimit = false;
};

size_t WriteBody(char *data, size_t size, size_t count, void *userData)
{
    auto *sink = static_cast<Sink *>(userData);
    const size_t n = size * count;
    // A body beyond the bound ends the transfer, so a hostile server cannot exhaust memory.
    if (sink->body->size() + qint64(n) > sink->limit) {
        sink->overLimit = true;
        return 0;
    }
    sink->body->append(data, qsizetype(n));
    return n;
}

// libcurl calls this during the whole request, also while it waits for a
// connection or an answer; a nonzero result aborts the transfer.
int TransferProgress(void *userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *cancel = static_cast<const CancelCheck *>(userData);
    return IsCancelled(*cancel) ? 1 : 0;
}

} // namespace

HttpClient::HttpClient(const QString &host, const QString &caFile) : m_host(host), m_caFile(caFile) {}

QString HttpClient::StoreUrl(const QString &pathAndQuery) const
{
    return QStringLiteral("https://") + m_host + pathAndQuery;
}

bool HttpClient::GetBytes(const QString &url, QByteArray &body, qint64 limit, const CancelCheck &cancel)
{
    body.clear();
    m_lastError.clear();
    m_lastStatus = 0;
    m_lastCancelled = false;
    m_lastUnreachable = false;
    // What the TLS library keeps for this thread (its error queue, above all)
    // goes with the request. Left to the end of the thread, it may outlive the
    // program's exit: a worker counts as ended before its thread has gone.
    const auto releaseThreadState = qScopeGuard([] { OPENSSL_thread_stop(); });
    const CurlLibrary *lib = LoadedCurl(&m_lastError);
    if (!lib) {
        // No request can be made at all: the run ends with this one message.
        m_lastUnreachable = true;
        return false;
    }
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(lib->EasyInit(), lib->EasyCleanup);
    if (!curl) {
        m_lastError = QStringLiteral("cannot start an HTTP request");
        return false;
    }
    const QByteArray address = url.toUtf8();
    const QByteArray ca = m_caFile.toLocal8Bit();
    Sink sink{&body, limit};
    char error[CURL_ERROR_SIZE] = {};
    CURL *c = curl.get();
    lib->EasySetopt(c, CURLOPT_URL, address.constData());
    // Links come from store pages: only web addresses are fetched, never files or other schemes.
    lib->EasySetopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    lib->EasySetopt(c, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    lib->EasySetopt(c, CURLOPT_USERAGENT, "Mozilla/4.0 (compatible; Synapse)");
    lib->EasySetopt(c, CURLOPT_TIMEOUT_MS, TimeoutMs);
    // A server that accepts and then says nothing, or trickles, is a failed attempt long
    // before the time-out.
    lib->EasySetopt(c, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutS);
    lib->EasySetopt(c, CURLOPT_LOW_SPEED_LIMIT, LowSpeedLimit);
    lib->EasySetopt(c, CURLOPT_LOW_SPEED_TIME, LowSpeedTimeS);
    if (cancel) {
        lib->EasySetopt(c, CURLOPT_XFERINFOFUNCTION, &TransferProgress);
        lib->EasySetopt(c, CURLOPT_XFERINFODATA, &cancel);
        lib->EasySetopt(c, CURLOPT_NOPROGRESS, 0L);
    }
    lib->EasySetopt(c, CURLOPT_NOSIGNAL, 1L);
    lib->EasySetopt(c, CURLOPT_PROXY, "");
    lib->EasySetopt(c, CURLOPT_NOPROXY, "*");
    lib->EasySetopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    lib->EasySetopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca.isEmpty())
        lib->EasySetopt(c, CURLOPT_CAINFO, ca.constData());
    lib->EasySetopt(c, CURLOPT_WRITEFUNCTION, &WriteBody);
    lib->EasySetopt(c, CURLOPT_WRITEDATA, &sink);
    lib->EasySetopt(c, CURLOPT_ERRORBUFFER, error);
    const CURLcode rc = lib->EasyPerform(c);
    if (rc == CURLE_OK) {
        lib->EasyGetinfo(c, CURLINFO_RESPONSE_CODE, &m_lastStatus);
        return true;
    }
    if (rc == CURLE_ABORTED_BY_CALLBACK) {
        m_lastCancelled = true;
        m_lastError = QStringLiteral("%1: cancelled").arg(url);
    } else if (sink.overLimit) {
        m_lastError = QStringLiteral("the response from %1 is larger than %2 bytes").arg(url).arg(limit);
    } else {
        m_lastUnreachable = rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_CONNECT;
        m_lastError = QStringLiteral("%1: %2").arg(url, QString::fromUtf8(error[0] ? error : lib->EasyStrerror(rc)));
        // curl's own text says "Couldn't connect" for every cause; the system's names it.
        long osErrno = 0;
        if (lib->EasyGetinfo(c, CURLINFO_OS_ERRNO, &osErrno) == CURLE_OK && osErrno != 0)
            m_lastError += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(int(osErrno))));
    }
    body.clear();
    return false;
}

bool HttpClient::GetText(const QString &url, QList<QByteArray> &lines, const CancelCheck &cancel)
{
    lines.clear();
    QByteArray body;
    if (!GetBytes(url, body, MaxPageSize, cancel))
        return false;
    lines = SplitByteLines(body);
    return true;
}

QString PercentEncode(const QString &text)
{
    static const QByteArray special("\"%<>[\\]^`{|}");
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b <= 32 || b >= 127 || special.contains(ch)) {
            out += '%';
            out += QByteArray::number(b, 16).toUpper().rightJustified(2, '0');
        } else {
            out += ch;
        }
    }
    return QString::fromLatin1(out);
}
