#pragma once
// What an importer reads of an input and passes over: kept raw beside the records that gave results.
#include "capture/parsers/ParseFrame.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz::parsers {

// The records of one input that gave no result line (nor an error line). A record an importer reads and passes over (no
// item where the format has its first, a piece of a record at the file's end, a line of no column
// the reader knows) would leave the link folder with its input: beside records that gave results,
// each is kept raw with the log line "<n><unit>目: 取り込める結果がありません". An input none of whose
// records gave a result goes aside whole at its hand-over instead. Usage:
//   UntakenRecords untaken(run);
//   for (n ...) untaken.Read(n + 1, record, [&] { ...write its lines... });
//   untaken.Keep("行");
//   cycle.HandOverAndRemove(file);
// Keeps a record that gave nothing raw with its log line (no error file), the line naming the
// patient and entry key the record itself named, not those of a record read after it.
struct UntakenRecord {
    std::string text, kanjyaId, entryKey;
};
void KeepUntaken(ParseRun& run, const UntakenRecord& record, const std::string& reason, bool bytes = false);

class UntakenRecords {
public:
    // `bytes`: the records are the input's bytes as they came, not decoded text.
    explicit UntakenRecords(ParseRun& run, bool bytes = false);
    void Read(std::size_t n, std::string_view record, const std::function<void()>& read);
    void Keep(std::string_view unit);

private:
    ParseRun& run_;
    bool bytes_;
    int before_;
    std::vector<std::pair<std::size_t, UntakenRecord>> untaken_;
};

} // namespace qz::parsers
