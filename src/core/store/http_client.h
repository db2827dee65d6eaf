#pragma once

#include "common/cancel_check.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The store's web host; tests point the client at a loopback server instead.
inline constexpr const char *StoreHost = "play.google.com";

// Plain HTTPS GETs with libcurl: HTTP/1.0, a 90 s time-out, certificate and
// host name verified, no proxy. Used by one thread at a time. A connection that
// is not made within ConnectTimeoutS, or a transfer slower than LowSpeedLimit
// bytes a second for LowSpeedTimeS, fails well before the time-out.
class HttpClient
{
public:
    static constexpr qint64 MaxPageSize = 16 * 1024 * 1024;
    static constexpr qint64 MaxImageSize = 32 * 1024 * 1024;
    static constexpr long TimeoutMs = 90000;
    static constexpr long ConnectTimeoutS = 20;
    static constexpr long LowSpeedLimit = 100;
    static constexpr long LowSpeedTimeS = 20;

    // host: the store host with an optional ":port"; caFile: a CA bundle to
    // trust instead of the system's (empty: the system's trust store).
    explicit HttpClient(const QString &host = QString::fromLatin1(StoreHost), const QString &caFile = QString());

    const QString &Host() const { return m_host; }
    // "https://" + host + path
    QString StoreUrl(const QString &pathAndQuery) const;

    // True when a response came back, whatever its status; the body is split
    // into lines at CR LF, LF or CR. A body over the limit counts as no response.
    // cancel is asked while the request runs (at least about once a second);
    // once it answers true the request ends at once with no response.
    bool GetText(const QString &url, QList<QByteArray> &lines, const CancelCheck &cancel = {});
    bool GetBytes(const QString &url, QByteArray &body, qint64 limit = MaxImageSize, const CancelCheck &cancel = {});

    // Why the last request failed; empty after a success.
    const QString &LastError() const { return m_lastError; }
    // True when the last request was ended by its cancel check.
    bool LastCancelled() const { return m_lastCancelled; }
    // The HTTP status of the last response; 0 when none came back.
    long LastStatus() const { return m_lastStatus; }
    // True when the last request found no server at all: the host name did not
    // resolve or nothing took the connection. Not for a server that answered badly.
    bool LastUnreachable() const { return m_lastUnreachable; }

private:
    QString m_host;
    QString m_caFile;
    QString m_lastError;
    long m_lastStatus = 0;
    bool m_lastCancelled = false;
    bool m_lastUnreachable = false;
};

// Bytes 0-32 and 127-255 and " % < > [ \ ] ^ ` { | } as %XX; every other byte stays.
QString PercentEncode(const QString &text);
