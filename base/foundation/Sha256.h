#pragma once
// SHA-256 of a byte string, as 64 lower-case hex digits: the content part of a file's identity.
#include <string>
#include <string_view>

namespace qz {

std::string Sha256Hex(std::string_view bytes);

} // namespace qz
