/*
 * Replaces one item value in every stored record that has it, then sends each record again and
 * stores the outcome. The keys are collected before the first change, which fixes the total for
 * the progress. An exception ends the run, but the counts and failures gathered so far are still
 * returned.
 */
#include "main/settings/DataConvert.h"

#include "main/database/KensaEdit.h"
#include "base/foundation/Sqlite.h"
#include "main/send/core/SendResult.h"

#include <exception>

namespace qz::settings {

ConvertOutcome RunDataConvert(qz::sql::Database& db, const std::function<int(const std::string& keyNo)>& send,
                              const std::function<void(int total, int done)>& progress)
{
    ConvertOutcome out;
    // Declared outside the try so that the handler can name the record in work; it is still empty
    // when the key search itself fails.
    std::string keyNo;
    try {
        const std::vector<std::string> keys = qz::db::KensaKeysWithValue(db, kConvertItemCd, kConvertFrom);
        const int total = static_cast<int>(keys.size());
        for (const std::string& key : keys) {
            keyNo = key;
            // All of the record's items in one transaction, then the record is sent once.
            out.items += qz::db::KensaDtReplace(db, key, kConvertItemCd, kConvertFrom, kConvertTo);
            ++out.records;
            // Without a send function the code is -1, as for a send that was not made.
            const int code = send ? send(key) : -1;
            const std::string status = qz::send::StatusForCode(code);
            if (!status.empty()) qz::db::KensaStatusSet(db, key, status, code);
            // A failed send is noted and the run goes on with the next record.
            if (code > 0) out.sendFailures.emplace_back(key, qz::send::SendResultText(code));
            if (progress) progress(total, out.records);
        }
    } catch (const std::exception& e) {
        out.error = e.what();
        if (!keyNo.empty()) out.error += " (" + keyNo + ")";
    }
    return out;
}

std::string ConvertProgressText(int total, int done)
{
    return std::to_string(total) + "件中 " + std::to_string(done) + "件処理完了";
}

} // namespace qz::settings
