#pragma once
// The ASTM host loop of the analysers that send results and ask for orders over E1381/E1394
// (0980, 1160, 1190, 1660, 1730): one engine, the codes differing by the rows below.
//
// A message of the analyser (ENQ, frames, EOT) is acknowledged frame by frame, a bad frame is
// NAKed, and every record is kept as a block file of the code's block folder ("c980/c980_0001.txt",
// ENQ and EOT included). At the EOT the code's parser reads the blocks; when the message held a Q
// record the loop looks the order up and answers as host (AstmSender.h). Between messages it
// imports the order files of the slot's order folders.
#include "capture2/loops/LoopTable.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::capture2 {

struct OrderAnswer;

// The order query of one message: the components of field 3 of its (last) Q record, and the sender
// ID and message time of its H record (fields 5 and 14).
struct AstmQuery {
    std::vector<std::string> ids;  // component 1 first
    std::string senderId;
    std::string messageTime;
    // Component n (1-based); "" when the field has fewer.
    std::string Id(std::size_t n) const { return n >= 1 && n <= ids.size() ? ids[n - 1] : std::string(); }
};

// Fields 5 and 14 of the analyser's H records, echoed in the host's H record: an H record without
// them leaves the values of an earlier one.
struct AstmHeaderEcho {
    std::string senderId, messageTime;
};

// The query of a message's records (record texts without frame characters, UTF-8), if it has one.
// With `echo` the sender ID and message time come from (and update) it. With `lastDecides` a query
// counts only when no R record follows it (the code's parser then wrote the message's results).
std::optional<AstmQuery> FindQuery(const std::vector<std::string>& records, AstmHeaderEcho* echo = nullptr,
                                   bool lastDecides = false);

// What an answer is made of.
struct AnswerInput {
    const AstmQuery& query;
    const OrderAnswer& order;
    std::string key;    // the order key as looked up
    std::string stamp;  // now, "YYYYMMDDHHMMSS"
};

// The records of the answer of a code, each ending with CR; empty: no answer.
std::vector<std::string> AstmAnswerRecords(std::string_view code, const AnswerInput& in);

LoopEnd AstmHostLoop(LoopContext& lc);

} // namespace qz::capture2
