#pragma once
// HTTPS requests for the launcher's update check: a short text answer, or a file with
// progress. Only https:// addresses are fetched (redirects included), over TLS 1.2 or newer; the
// server's certificate is always checked against the system's trusted authorities and must
// name the host; and every wait is bounded: a
// connection that can't be made, a peer that stalls, or a caller that asks to stop ends the
// request with HttpError.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace platform::http {

class HttpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The server's certificate was refused (not signed by a trusted authority, expired, issued to
// another name): nothing was requested, and the text says why.
class CertificateError : public HttpError {
public:
    using HttpError::HttpError;
};

// A file's body was longer than the caller allowed: the request was ended there.
class TooLargeError : public HttpError {
public:
    using HttpError::HttpError;
};

struct HttpLimits {
    long connectSeconds = 20; // until the TLS connection stands
    long stallSeconds = 30;   // no byte for this long ends the request
    long textSeconds = 60;    // a whole text answer
    std::size_t maxTextBytes = 64 * 1024;
    std::int64_t maxFileBytes = std::int64_t{1} << 30;
};

// The environment variable naming a PEM file of further certificate authorities to trust
// (tests use a test authority). It only adds to the system's authorities, never replaces them,
// and nothing turns verification off.
inline constexpr const char* kExtraCaEnv = "TANDREL_UPDATE_CA_FILE";

class HttpClient {
public:
    // `stopRequested` is polled while a request waits (about once a second at the least).
    explicit HttpClient(std::function<bool()> stopRequested = {}, HttpLimits limits = {});

    // The whole body of a successful answer, byte for byte.
    std::string getText(const std::string& url) const;

    // Streams the body into `fd`; `progress` gets the byte count received so far. A body
    // longer than `maxBytes` (or the limits' maxFileBytes, whichever is smaller) ends the
    // request with HttpError as soon as the excess arrives.
    void getToFile(const std::string& url, int fd,
                   const std::function<void(std::int64_t)>& progress,
                   std::int64_t maxBytes = -1) const;

private:
    struct Request;
    void perform(Request& request, const std::string& url, bool toFile) const;

    std::function<bool()> stopRequested_;
    HttpLimits limits_;
    std::string extraCaFile_;
};

} // namespace platform::http
