#include "capture3/parsers/NetRecords.h"

#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/hl7/Hl7Message.h"
#include "base/foundation/Text.h"

namespace qz::capture3 {

namespace {
const std::string kEmpty;
}

std::vector<std::string> SplitRecords(std::string_view text)
{
    // An LF inside an E1381 frame ends no record: ASTM records end at CR, and the record is read
    // whole, the LF where it stood, as every program reads it.
    std::vector<std::string> out;
    qz::parsers::ForEachFramedLine(qz::parsers::WithoutLineFeedsInFrames(text), [&](std::string_view r) {
        if (!r.empty()) out.emplace_back(r);
    });
    return out;
}

const std::string& NetRecord::Field(std::size_t n) const
{
    return n >= 1 && n <= fields.size() ? fields[n - 1] : kEmpty;
}

NetRecord AstmFields(std::string_view record)
{
    NetRecord r;
    if (record.find('|') == std::string_view::npos) return r;
    r.fields = qz::parsers::hl7::SplitAt(record, '|');
    const std::string& first = r.fields.front();
    r.type = first.empty() ? '\0' : first.back();
    return r;
}

Range SplitRange(std::string_view text)
{
    const std::string t = qz::Trim(text);
    std::size_t at = t.find('-', 1);
    if (t.empty() || at == std::string::npos) return {};
    // The upper bound ends at the next "-" (a third piece is no part of it); a "-" that begins a
    // bound is its sign.
    const std::string rest = t.substr(at + 1);
    return {qz::Trim(t.substr(0, at)), qz::Trim(rest.substr(0, rest.find('-', 1)))};
}

std::string Unquoted(std::string_view text) { return qz::Trim(qz::ReplaceAll(text, "\"", "")); }

} // namespace qz::capture3
