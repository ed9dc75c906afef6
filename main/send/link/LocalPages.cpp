/*
 * Calls pages below one base URL through libcurl and reduces each answer to a PageOutcome. Call
 * and ServerRunning both go through Get, which makes a fresh handle per request and throws the
 * body away; they differ in whether an error status still counts as an answer.
 */
#include "main/send/link/LocalPages.h"

#include <curl/curl.h>

#include <mutex>

namespace qz::send {

namespace {

std::string Encode(std::string_view text, std::string_view keep)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps bytes above 127 positive, so c >> 4 stays within the 16 hex digits:
    // byte 0xE3 becomes %E3.
    for (unsigned char c : text) {
        bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                     keep.find(static_cast<char>(c)) != std::string_view::npos;
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Reporting the full size tells libcurl the data was taken; a smaller number would abort the
// transfer.
size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

// Keeps the separators of a path and query, and % so that a value already encoded is not encoded
// twice. EncodeQueryValue does encode them: "a&b" becomes a%26b there and stays a&b here.
std::string EncodeUrlPart(std::string_view text) { return Encode(text, "-._~/?=&:%"); }
std::string EncodeQueryValue(std::string_view text) { return Encode(text, "-._~"); }

HttpLocalPages::HttpLocalPages(std::string baseUrl, std::chrono::milliseconds timeout)
    : base_(std::move(baseUrl)), timeout_(timeout)
{
    while (!base_.empty() && base_.back() == '/') base_.pop_back();
    GlobalInit();
}

PageOutcome HttpLocalPages::Get(const std::string& url, std::chrono::milliseconds timeout, bool anyAnswer)
{
    lastUrl_ = url;
    CURL* h = curl_easy_init();
    if (!h) return PageOutcome::Unreachable;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));
    // Keeps libcurl from using signals for its timeouts, which is unsuitable in a program with
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is not followed; its 3xx status is below 400 and so counts as Done.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    CURLcode rc = curl_easy_perform(h);
    long status = 0;
    if (rc == CURLE_OK) curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(h);
    // A page that answers with an error status (404, 500) did not do its work; the server that
    // gave the answer is running all the same.
    if (rc == CURLE_OK) return status >= 400 && !anyAnswer ? PageOutcome::Unreachable : PageOutcome::Done;
    if (rc == CURLE_OPERATION_TIMEDOUT) return PageOutcome::TimedOut;
    return PageOutcome::Unreachable;
}

PageOutcome HttpLocalPages::Call(const std::string& pathAndQuery)
{
    return Get(base_ + EncodeUrlPart(pathAndQuery), timeout_, false);
}

bool HttpLocalPages::ServerRunning()
{
    // The constructor strips trailing slashes from base_, so exactly one stands here.
    return Get(base_ + "/", timeout_, true) == PageOutcome::Done;
}

} // namespace qz::send
