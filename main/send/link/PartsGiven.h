#pragma once
// The parts of a record that a writer handing it to the linked product in several steps (a link
// file, the call of its import page, each attachment copied under a name of its own) has given
// already. A send that failed at a later part is made again by hand once the cause is mended; a
// part the product has is not given twice (a second link file or copy would be a second record or
// picture there). The marks go with the record's delivered marks: once the whole send went
// through, or when the record's values change.
#include <string>
#include <string_view>

#include "base/foundation/Sqlite.h"
#include "main/database/PendingSends.h"
#include "main/send/core/SendEnvironment.h"

namespace qz::send {

class PartsGiven {
public:
    // No writer: nothing is marked, every part is given (a send whose marks nobody forgets).
    PartsGiven(SendContext& ctx, std::string writer) : ctx_(ctx), writer_(std::move(writer)) {}
    bool Has(std::string_view part) const
    {
        if (writer_.empty()) return false;
        try {
            return qz::db::TargetDelivered(ctx_.env.db, ctx_.keyNo, Key(part));
        } catch (const qz::sql::SqliteError&) {
            return false;  // no marks kept: the part is given again rather than not at all
        }
    }
    void Made(std::string_view part) const
    {
        if (writer_.empty()) return;
        try {
            qz::db::MarkTargetDelivered(ctx_.env.db, ctx_.keyNo, Key(part));
        } catch (const qz::sql::SqliteError&) {
        }
    }

private:
    std::string Key(std::string_view part) const { return writer_ + "#" + std::string(part); }
    SendContext& ctx_;
    std::string writer_;
};

} // namespace qz::send
