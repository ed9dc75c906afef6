#pragma once
// Built-in rows of the capture item tables (see ItemTables.h).
#include <array>
#include <utility>

namespace qz::capture::builtin {

extern const std::array<std::pair<const char*, const char*>, 78> kData1730;
extern const std::array<const char*, 74> kData2770File;

} // namespace qz::capture::builtin
