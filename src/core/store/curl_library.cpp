/*
 * Loads libcurl at run time, looks up its functions by name and runs its global set-up, once per
 * process. The outcome is kept either way, so after a failure later callers get the same error
 * without another try.
 */
#include "store/curl_library.h"

#include <QLibrary>

#include <mutex>

namespace {

struct Loaded
{
    CurlLibrary Functions;
    QString Error;
};

Loaded Load()
{
    Loaded loaded;
    // Never unloaded: libcurl's global state lives until the program ends.
    static QLibrary library(QStringLiteral("curl"), 4);
    if (!library.load()) {
        loaded.Error = QStringLiteral("cannot load libcurl: %1").arg(library.errorString());
        return loaded;
    }
    bool complete = true;
    // A missing symbol leaves a null pointer and turns complete false for good, so one check after
    // the last lookup covers them all.
    const auto resolve = [&](auto &function, const char *name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
        complete = complete && function;
    };
    CurlLibrary &f = loaded.Functions;
    decltype(&curl_global_init) globalInit = nullptr;
    resolve(globalInit, "curl_global_init");
    resolve(f.EasyInit, "curl_easy_init");
    resolve(f.EasyCleanup, "curl_easy_cleanup");
    resolve(f.EasySetopt, "curl_easy_setopt");
    resolve(f.EasyPerform, "curl_easy_perform");
    resolve(f.EasyGetinfo, "curl_easy_getinfo");
    resolve(f.EasyStrerror, "curl_easy_strerror");
    if (!complete) {
        loaded.Error = QStringLiteral("cannot load libcurl: %1 lacks a function this program uses").arg(library.fileName());
        return loaded;
    }
    // Must follow the check above, as both pointers used here could otherwise be null.
    if (const CURLcode rc = globalInit(CURL_GLOBAL_DEFAULT); rc != CURLE_OK)
        loaded.Error = QStringLiteral("cannot set up libcurl: %1").arg(QString::fromUtf8(f.EasyStrerror(rc)));
    return loaded;
}

} // namespace

const CurlLibrary *LoadedCurl(QString *error)
{
    static std::once_flag once;
    static Loaded loaded;
    // Threads arriving during the first load wait here; afterwards loaded never changes, so
    // reading it needs no lock.
    std::call_once(once, [] { loaded = Load(); });
    if (!loaded.Error.isEmpty()) {
        if (error)
            *error = loaded.Error;
        return nullptr;
    }
    return &loaded.Functions;
}
