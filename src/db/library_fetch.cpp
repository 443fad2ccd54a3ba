/*
 * Downloads the library document with one plain-HTTP GET and parses it. FetchLibraryDocument
 * checks the endpoint and sets up a cpp-httplib client with the endpoint's timeouts. It then
 * streams the body through two callbacks: one checks the status and declared length, the other
 * enforces the size cap and the overall deadline and reports progress. Afterwards the flags set by
 * the callbacks are turned into error texts before the transport error is looked at. Finally the
 * body must parse as a JSON object, and only then is it moved into the caller's document.
 */
#include "db/library_fetch.h"

#include "model/json_file.h"

#include <httplib.h>

namespace brevanti {

namespace {

// Splits a duration into whole seconds and leftover microseconds, the pair the httplib timeout
// setters take; 1500 ms gives {1, 500000}.
template <typename Duration> std::pair<time_t, time_t> SecondsAndMicros(Duration d) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(d).count();
    return {static_cast<time_t>(us / 1000000), static_cast<time_t>(us % 1000000)};
}

} // namespace

std::string LibraryResourcePath() {
    return std::string("/") + kLibraryBasePath + "/v" + kLibraryApiVersion + "/" + kLibraryResource;
}

TDbOperationResult FetchLibraryDocument(const TLibraryEndpoint& endpoint, json& document) {
    TDbOperationResult result;
    // Cleared first, so any failure leaves the caller with an empty value rather than an earlier
    // document.
    document = json();
    const std::string where = endpoint.Host + ":" + std::to_string(endpoint.Port);
    // Valid ports are 1 to 65535; the address text is built beforehand so the error shows what was
    // rejected.
    if (endpoint.Host.empty() || endpoint.Port <= 0 || endpoint.Port > 65535) {
        result.LoadFromError("Invalid library server address " + where);
        return result;
    }
    try {
        httplib::Client client(endpoint.Host, endpoint.Port);
        auto [cs, cus] = SecondsAndMicros(endpoint.ConnectTimeout);
        client.set_connection_timeout(cs, cus);
        auto [rs, rus] = SecondsAndMicros(endpoint.ReadTimeout);
        client.set_read_timeout(rs, rus);
        // Sending the request reuses the read timeout.
        client.set_write_timeout(rs, rus);
        // Redirects are not followed, so a 3xx reply ends as a non-200 status error.
        client.set_follow_location(false);
        client.set_keep_alive(false);

        int status = 0;
        bool tooLarge = false;
        bool tooSlow = false;
        std::string body;
        // The deadline is tested only when a chunk arrives; a server that goes quiet is ended by
        // the read timeout instead.
        const auto deadline = std::chrono::steady_clock::now() + endpoint.TotalTimeout;
        const httplib::Headers headers = {{"Accept", "application/json"}, {"User-Agent", "Brevanti"}};
        const auto started = std::chrono::steady_clock::now();
        auto onResponse = [&](const httplib::Response& response) {
            status = response.status;
            if (status != 200)
                return false;
            if (response.has_header("Content-Length")) {
                const std::string length = response.get_header_value("Content-Length");
                // A length of more than 19 digits is refused without parsing; 19 digits always fit
                // in the unsigned long long that stoull returns.
                if (length.size() > 19 || std::stoull(length) > endpoint.MaxDocumentBytes) {
                    tooLarge = true;
                    return false;
                }
            }
            return true;
        };
        auto onContent = [&](const char* data, size_t size) {
            // Checked before appending, so the body never grows past the cap; with the default 64
            // MiB cap, a chunk that would reach 64 MiB plus one byte is refused.
            if (body.size() + size > endpoint.MaxDocumentBytes) {
                tooLarge = true;
                return false;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                tooSlow = true;
                return false;
            }
            const size_t before = body.size();
            body.append(data, size);
            constexpr size_t kProgressStep = 256 * 1024;
            // Reports only when the body crosses a 256 KiB boundary: going from 200 KiB to 300 KiB
            // reports 300 KiB, and a chunk that crosses several boundaries reports once.
            if (endpoint.OnProgress && before / kProgressStep != body.size() / kProgressStep)
                endpoint.OnProgress(body.size());
            return true;
        };
        const auto reply = client.Get(LibraryResourcePath(), headers, onResponse, onContent);
        // A callback that returns false makes the request fail, so these flags are tested before
        // the failed reply is, to report the actual cause rather than a cancelled request.
        if (status != 0 && status != 200) {
            result.LoadFromError("The library server " + where + " answered with HTTP status " +
                                 std::to_string(status));
            return result;
        }
        if (tooLarge) {
            result.LoadFromError("The library document from " + where + " is larger than " +
                                 std::to_string(endpoint.MaxDocumentBytes) + " bytes");
            return result;
        }
        if (tooSlow) {
            result.LoadFromError("The library server " + where + " took too long to send the document");
            return result;
        }
        if (!reply) {
            const auto error = reply.error();
            std::string reason = httplib::to_string(error);
            // Elapsed time tells the two read failures apart: at least ReadTimeout since the start
            // means the server stayed silent, less means it closed the connection early.
            if (error == httplib::Error::Read)
                reason = std::chrono::steady_clock::now() - started >= endpoint.ReadTimeout
                             ? "no answer in time"
                             : "the connection closed without an answer";
            else if (error == httplib::Error::Connection)
                reason = "cannot connect";
            else if (error == httplib::Error::ConnectionTimeout)
                reason = "connection timed out";
            result.LoadFromError("Unable to fetch the library from " + where + ": " + reason);
            return result;
        }
        json parsed;
        std::string error;
        if (!ParseJSONText(body, parsed, error)) {
            result.LoadFromError("The library document from " + where + " is not a JSON object: " + error);
            return result;
        }
        // Text that parses to an array, number or other non-object is refused here.
        if (!parsed.is_object()) {
            result.LoadFromError("The library document from " + where + " is not a JSON object");
            return result;
        }
        document = std::move(parsed);
    } catch (const std::exception& e) {
        // Any std::exception raised while fetching becomes an error result, so the function does
        // not raise.
        result.LoadFromError(std::string("Unable to fetch the library from ") + where + ": " + e.what());
    }
    return result;
}

} // namespace brevanti
