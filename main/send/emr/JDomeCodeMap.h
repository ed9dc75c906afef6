#pragma once
// The answers of the diabetes-registry form (items "2380000" to "2380830"): the column of the
// registry row that each item fills and the registry's wording of each stored answer.
#include <optional>
#include <string>
#include <string_view>

namespace qz::send {

// The column (4 to 90) of an item code of the form, with `value` rewritten to the registry's
// text; nullopt, and `value` untouched, for any other code. Codes and answers compare as exact text.
std::optional<int> JDomeCodeMap(std::string_view code, std::string& value);

} // namespace qz::send
