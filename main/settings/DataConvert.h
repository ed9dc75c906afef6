#pragma once
// The one-off data conversion: stored items of the CBC reference code whose value is the old
// reference text take the haemolysis text, record by record, and every record changed is sent
// once more, its status and send message stored from the result.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qz::sql { class Database; }

namespace qz::settings {

inline constexpr const char* kConvertItemCd = "9000690";
inline constexpr const char* kConvertFrom = "CBC参考チ";
inline constexpr const char* kConvertTo = "溶血+++";

struct ConvertOutcome {
    int records = 0;   // records changed
    int items = 0;     // items changed
    // Records whose send failed: key and the stored message.
    std::vector<std::pair<std::string, std::string>> sendFailures;
    // A database failure that stopped the run ("" when it ran to the end).
    std::string error;
};

// `send` is the main window's send of one record (send mode "1"): the result code, negative
// when no send was made (the status then stays). `progress` (total records, records done) runs
// after each record.
ConvertOutcome RunDataConvert(qz::sql::Database& db, const std::function<int(const std::string& keyNo)>& send,
                              const std::function<void(int total, int done)>& progress = {});

// The progress line: "12件中 3件処理完了".
std::string ConvertProgressText(int total, int done);

} // namespace qz::settings
