/*
 * Performs blocking HTTPS GET requests with libcurl, either collecting the answer as text or
 * streaming it into an open file descriptor. getText and getToFile fill a Request and pass it to
 * perform, which sets up a fresh easy handle for each call. curl's write and transfer-info
 * callbacks get that Request back and record in it why they ended a transfer. perform then turns a
 * failed result into TooLargeError, CertificateError or HttpError, checked in that order. The stop
 * callback given to the constructor is polled during transfers, so another thread can cut a
 * request short.
 */
#include "platform/http/HttpClient.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <unistd.h>

namespace platform::http {

namespace {

void globalInit() {
    // curl_global_init is not safe to race with other threads' first use; do it once.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Adds the extra authorities to the store the TLS library already filled with the system's.
CURLcode addExtraAuthorities(CURL*, void* sslContext, void* file) {
    // curl calls this with the TLS context before the handshake; returning an error code ends the
    // request instead of going on with the system authorities alone.
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    const auto* path = static_cast<const std::string*>(file);
    if (!store || X509_STORE_load_file(store, path->c_str()) != 1)
        return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

} // namespace

// One Request lives for a single perform call; fd below zero means text mode, otherwise the body
// goes to fd.
struct HttpClient::Request {
    const HttpClient* client = nullptr;
    std::string text;
    int fd = -1;
    std::int64_t received = 0;
    std::int64_t maxBytes = 0; // of a file
    const std::function<void(std::int64_t)>* progress = nullptr;
    std::string failure; // why a callback ended the transfer
    bool tooLarge = false;

    // Returning less than n makes curl end the transfer with a write error; failure holds the
    // reason perform reports.
    static size_t write(char* data, size_t size, size_t count, void* self) {
        auto* r = static_cast<Request*>(self);
        const size_t n = size * count;
        if (r->fd < 0) {
            if (r->text.size() + n > r->client->limits_.maxTextBytes) {
                r->failure = "the answer is too long";
                return 0;
            }
            r->text.append(data, n);
            return n;
        }
        // Checked before anything is written, so the file never grows past maxBytes; tooLarge
        // makes perform throw TooLargeError.
        if (r->received + static_cast<std::int64_t>(n) > r->maxBytes) {
            r->failure = "the file is larger than " + std::to_string(r->maxBytes) + " bytes";
            r->tooLarge = true;
            return 0;
        }
        size_t done = 0;
        // write may take fewer bytes or be interrupted, so it loops until all n are out and
        // retries EINTR.
        while (done < n) {
            const ssize_t w = ::write(r->fd, data + done, n - done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                r->failure = std::string("cannot write the file: ") + std::strerror(errno);
                return 0;
            }
            done += static_cast<size_t>(w);
        }
        r->received += static_cast<std::int64_t>(n);
        if (r->progress && *r->progress)
            (*r->progress)(r->received);
        return n;
    }

    // Any nonzero return makes curl abort; curl also calls this while no data arrives, so a stop
    // reaches a stalled connection too.
    static int xfer(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto* r = static_cast<Request*>(self);
        if (r->client->stopRequested_ && r->client->stopRequested_()) {
            r->failure = "stopped";
            return 1;
        }
        return 0;
    }
};

HttpClient::HttpClient(std::function<bool()> stopRequested, HttpLimits limits)
    : stopRequested_(std::move(stopRequested)), limits_(limits) {
    globalInit();
    if (const char* extra = std::getenv(kExtraCaEnv); extra && *extra)
        extraCaFile_ = extra;
}

std::string HttpClient::getText(const std::string& url) const {
    Request r;
    r.client = this;
    perform(r, url, false);
    return r.text;
}

void HttpClient::getToFile(const std::string& url, int fd,
                           const std::function<void(std::int64_t)>& progress,
                           std::int64_t maxBytes) const {
    Request r;
    r.client = this;
    r.fd = fd;
    // A negative maxBytes means no cap of the caller's own; either way limits_.maxFileBytes is the
    // ceiling.
    r.maxBytes = maxBytes >= 0 ? std::min(maxBytes, limits_.maxFileBytes) : limits_.maxFileBytes;
    r.progress = &progress;
    perform(r, url, true);
}

void HttpClient::perform(Request& r, const std::string& url, bool toFile) const {
    // The handle is cleaned up on every exit, including the throws below.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        throw HttpError("cannot start an HTTP request");
    CURL* c = curl.get();
    // curl writes its detailed message here; the buffer must outlive curl_easy_perform.
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // Plain HTTP would let anyone on the way hand us a program to run.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // Redirects are followed at most five times and, by the option above, only to https.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    if (!extraCaFile_.empty()) {
        curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, &addExtraAuthorities);
        curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &extraCaFile_);
    }
    // An HTTP status of 400 or more ends the request, so an error page is never taken as the
    // answer.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L); // time-outs must not use signals in a thread
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, limits_.connectSeconds);
    // A transfer below one byte per second for stallSeconds is ended.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limits_.stallSeconds);
    // Only text has an overall time limit; a file may take long and is bounded by the stall rule
    // alone.
    if (!toFile)
        curl_easy_setopt(c, CURLOPT_TIMEOUT, limits_.textSeconds);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Tandrel/1.2");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Request::write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &r);
    // Progress must be switched on, or curl never calls xfer and a stop goes unnoticed.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Request::xfer);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &r);

    const CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_OK)
        return;
    // The callback's own reason comes first, then curl's buffer, then the generic text for the
    // code.
    std::string why = !r.failure.empty() ? r.failure
                      : errorText[0]     ? std::string(errorText)
                                         : std::string(curl_easy_strerror(rc));
    if (r.tooLarge)
        throw TooLargeError(url + ": " + why);
    if (rc == CURLE_PEER_FAILED_VERIFICATION)
        throw CertificateError(url + ": the server's certificate was refused (" + why + ")");
    throw HttpError(url + ": " + why);
}

} // namespace platform::http
