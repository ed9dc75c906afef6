#include "capture/common/CheckedRecord.h"

#include "base/foundation/TextCodec.h"

namespace qz::capture {

std::optional<std::string> CheckedRecordText(std::string_view bytes, std::vector<UndecodedRecord>& undecoded)
{
    CheckedText text = DecodeCp932(bytes);
    if (text.ok())
        return std::move(text.text);
    undecoded.push_back({std::string(bytes), "文字コード不正: " + text.error});
    return std::nullopt;
}

std::string ExchangeText(std::string_view bytes)
{
    return FromCp932(bytes);
}

} // namespace qz::capture
