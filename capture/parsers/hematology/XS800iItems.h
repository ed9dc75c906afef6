#pragma once
// The items of the Sysmex XS-800i, XS-500i and XS-1000 (1190), read by Ostrel's and Ostrel2's
// parsers alike: the 24 measurands, the IP messages the slot's OutIP turns into text items, and
// the comments of a measurand's abnormal flag.
#include <string>

namespace qz::parsers::hematology {

struct XsItem {
    std::string code;
    std::string name;     // the test ID of a measurand; "<group>_<n>" of an IP message
    bool message = false; // an IP message: the value is the message, no unit, no flag
};

// The item of a test ID: a measurand, or with `messages` an IP message. False when neither.
bool FindXsItem(const std::string& testId, bool messages, XsItem& item);

// Field 10 and the comment of a measurand from its abnormal flag (every "N" dropped first).
void XsFlag(const std::string& flag, std::string& ijyoFlg, std::string& comment);

} // namespace qz::parsers::hematology
