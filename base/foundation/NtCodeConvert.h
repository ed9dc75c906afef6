#pragma once
// Single-character conversion between 7-bit ASCII, ISO code (ASCII with even parity in the eighth
// bit) and the EIA-244 punched-tape code. The six tables are built once per object; a conversion is
// one look-up. 0 means "no counterpart".
#include <array>
#include <cstdint>

namespace qz {

class NtCodeConvert {
public:
    enum CodeType : std::int32_t { Ascii = 0, Iso = 1, Eia = 2 };

    NtCodeConvert();
    std::uint8_t ConvertToAscii(std::uint8_t code, std::int32_t type) const;
    std::uint8_t ConvertToIso(std::uint8_t code, std::int32_t type) const;
    std::uint8_t ConvertToEia(std::uint8_t code, std::int32_t type) const;

private:
    void InitTables();
    using Table = std::array<std::uint8_t, 256>;
    Table asciiToIso_{}, asciiToEia_{}, isoToAscii_{}, eiaToAscii_{}, isoToEia_{}, eiaToIso_{};
};

} // namespace qz
