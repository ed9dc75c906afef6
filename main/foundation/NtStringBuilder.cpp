#include "main/foundation/NtStringBuilder.h"

#include "base/foundation/Text.h"

#include <algorithm>

namespace qz {

void NtStringBuilder::Append(std::string_view text)
{
    std::u32string add = ToU32(text);
    if (add.empty()) return;
    size_t need = static_cast<size_t>(length_) + add.size();
    while (buffer_.size() < need) buffer_.append(buffer_.size(), U' ');
    buffer_.replace(static_cast<size_t>(length_), add.size(), add);
    length_ = static_cast<std::int32_t>(need);
}

std::string NtStringBuilder::ToString() const
{
    size_t n = std::min(buffer_.size(), static_cast<size_t>(length_));
    return FromU32(std::u32string_view(buffer_).substr(0, n));
}

} // namespace qz
