#pragma once
// What the detail windows' logic needs from the screen and from the rest of the program: message
// boxes (shown by the window, answered by tests), the item-detail sending and the pages of the
// linked patient-record product.
#include <functional>
#include <string>
#include <vector>

namespace qz::detail {

enum class MsgIcon { Error, Question, Information, Critical };

class Prompter {
public:
    virtual ~Prompter() = default;
    virtual void Message(const std::string& text, const std::string& title, MsgIcon icon) = 0;
    // OK/Cancel question; true for OK.
    virtual bool Confirm(const std::string& text, const std::string& title) = 0;
};

// Sends chosen items of a record to the item-detail targets; returns the send result code.
// Not set when the program has no item-detail sending.
using ItemSendFn = std::function<int(const std::string& keyNo, const std::vector<std::string>& itemCodes)>;
// Opens a page of the linked product's local web server ("/~qzn/..." with its query).
using PageOpenFn = std::function<void(const std::string& pathAndQuery)>;

} // namespace qz::detail
