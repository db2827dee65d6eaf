#pragma once

#include <QString>

#include <curl/curl.h>

// libcurl's functions, loaded on the first request: most runs never fetch, and
// loading libcurl with the libraries it links costs every start about as much
// as Qt itself does.
struct CurlLibrary
{
    decltype(&curl_easy_init) EasyInit = nullptr;
    decltype(&curl_easy_cleanup) EasyCleanup = nullptr;
    decltype(&curl_easy_setopt) EasySetopt = nullptr;
    decltype(&curl_easy_perform) EasyPerform = nullptr;
    decltype(&curl_easy_getinfo) EasyGetinfo = nullptr;
    decltype(&curl_easy_strerror) EasyStrerror = nullptr;
};

// The library, loaded and set up once for the whole program; nullptr when it
// cannot be loaded, with the reason in error.
const CurlLibrary *LoadedCurl(QString *error);
