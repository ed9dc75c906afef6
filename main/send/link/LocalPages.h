#pragma once
// The linked product's pages on its local web server, called over HTTP with a bounded wait.
// The page's answer is the sign that its work on the dropped files is done.
#include <chrono>
#include <string>
#include <string_view>

#include "main/send/core/SendEnvironment.h"

namespace qz::send {

// Percent-encodes the characters of a URL's path or query that are not plain ASCII letters,
// digits or one of "-._~/?=&:" (so a patient ID with blanks, "#" or "&" cannot change the query).
std::string EncodeUrlPart(std::string_view text);
// Percent-encodes a value to go after "=" ("&", "=", "/" and "?" included).
std::string EncodeQueryValue(std::string_view text);

class HttpLocalPages : public LocalPages {
public:
    // `baseUrl` such as "http://127.0.0.1"; `timeout` bounds each request.
    HttpLocalPages(std::string baseUrl, std::chrono::milliseconds timeout);
    PageOutcome Call(const std::string& pathAndQuery) override;
    bool ServerRunning() override;
    const std::string& lastUrl() const { return lastUrl_; }

private:
    // Done for an answer; one with an error status counts only when `anyAnswer` (the server's
    // check), not for a page call.
    PageOutcome Get(const std::string& url, std::chrono::milliseconds timeout, bool anyAnswer);
    std::string base_;
    std::chrono::milliseconds timeout_;
    std::string lastUrl_;
};

// Shows a page or a file to the user in the desktop's browser (returns at once).
bool BrowserOpen(const std::string& url);

} // namespace qz::send

namespace qz::send {

// Calls a page of the linked product for the record being sent (BrowserOpenQZB): the eye
// instruments' devices need five seconds to release their files first.
PageOutcome CallLinkedPage(const SendContext& ctx, const std::string& pathAndQuery);

} // namespace qz::send
