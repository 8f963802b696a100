#pragma once
// Owning handles for libcurl's objects, its one-time start-up, and the
// rules every request of ours follows before anything is sent: an http(s)
// address with a host, and no other protocol, redirects included. Any thread.

#include <curl/curl.h>

#include <memory>
#include <string>

struct CurlHandleDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlHandleDeleter>;

struct CurlHeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHeaderList = std::unique_ptr<curl_slist, CurlHeaderListDeleter>;

struct CurlUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

// A text that libcurl allocated (curl_url_get's parts).
struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

// libcurl's global start-up, once per process; false when it failed and no
// request can be made. Safe to call from any thread.
bool CurlReady();

// An absolute http or https address that names a host.
bool IsHttpUrl(const std::string& url);

// The handle speaks http and https only, also where a redirect leads.
void LimitToHttp(CURL* handle);
