/*
 * Turns a result code into its stored text and status; a negative code gives an empty status.
 */
#include "main/send/core/SendResult.h"

#include "main/foundation/CodeNames.h"

namespace qz::send {

std::string SendResultText(SendResultCode c) { return qz::SendResultText(c); }

std::string StatusForCode(SendResultCode c)
{
    if (c < 0) return {};
    if (c == 0) return "30";
    if (c >= 90) return "90";
    return "35";
}

} // namespace qz::send
