/*
 * Sets up libcurl once per process, checks that a URL is http or https with a host, and restricts
 * a request handle to those two protocols.
 */
#include "data/net/CurlHandles.h"

#include <cstring>
#include <mutex>

// curl_global_init is not thread-safe itself; requests start on any thread.
bool CurlReady() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ready;
}

bool IsHttpUrl(const std::string& url) {
    CurlUrl parsed(curl_url());
    // With no flags set, text lacking a scheme is rejected instead of having one guessed.
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
    char* scheme = nullptr;
    char* host = nullptr;
    curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0);
    CurlText schemeText(scheme);
    curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0);
    CurlText hostText(host);
    if (!schemeText || !hostText || !*hostText) return false;
    return std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0;
}

void LimitToHttp(CURL* handle) {
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects have their own setting; without it a server could send the request on to another
    // protocol, such as ftp.
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
#endif
}
