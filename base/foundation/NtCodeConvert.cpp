/*
 * Translates single characters between three codes by table look-up. The constructor fills two
 * tables from ASCII, one by a parity rule and one from a fixed list, then derives the other four
 * from them, so the fill order matters. After that the conversion methods only read the tables,
 * and a type outside the three known ones gives 0.
 */
#include "base/foundation/NtCodeConvert.h"

#include <bit>
#include <utility>

namespace qz {
namespace {

// ASCII character and its EIA code; letters of both cases share a code.
constexpr std::pair<char, std::uint8_t> kEia[] = {
    {'0', 0x20}, {'1', 0x01}, {'2', 0x02}, {'3', 0x13}, {'4', 0x04}, {'5', 0x15}, {'6', 0x16}, {'7', 0x07},
    {'8', 0x08}, {'9', 0x19},
    {'A', 0x61}, {'B', 0x62}, {'C', 0x73}, {'D', 0x64}, {'E', 0x75}, {'F', 0x76}, {'G', 0x67}, {'H', 0x68},
    {'I', 0x79}, {'J', 0x51}, {'K', 0x52}, {'L', 0x43}, {'M', 0x54}, {'N', 0x45}, {'O', 0x46}, {'P', 0x57},
    {'Q', 0x58}, {'R', 0x49}, {'S', 0x32}, {'T', 0x23}, {'U', 0x34}, {'V', 0x25}, {'W', 0x26}, {'X', 0x37},
    {'Y', 0x38}, {'Z', 0x29},
    {'\b', 0x2A}, {'\t', 0x3E}, {'\n', 0x80}, {' ', 0x10}, {'%', 0x0B}, {'&', 0x0E}, {'(', 0x1A}, {')', 0x4A},
    {'+', 0x70}, {',', 0x3B}, {'-', 0x40}, {'.', 0x6B}, {'/', 0x31}, {'\x7F', 0x7F},
};

} // namespace

NtCodeConvert::NtCodeConvert()
{
    InitTables();
}

void NtCodeConvert::InitTables()
{
    // An odd count of one bits gets the eighth bit: 'C' is 0x43 with three bits set and becomes
    // 0xC3, while 'A', 0x41 with two, stays 0x41.
    for (int c = 0; c < 128; ++c)
        asciiToIso_[c] = static_cast<std::uint8_t>(std::popcount(static_cast<unsigned>(c)) % 2 ? c + 0x80 : c);
    for (auto [ch, code] : kEia) {
        asciiToEia_[static_cast<unsigned char>(ch)] = code;
        if (ch >= 'A' && ch <= 'Z') asciiToEia_[static_cast<unsigned char>(ch - 'A' + 'a')] = code;
    }
    for (int c = 0; c < 256; ++c) {
        if (std::uint8_t e = asciiToIso_[c]) isoToAscii_[e] = static_cast<std::uint8_t>(c);
        // Capitals come before small letters in this loop, so the first entry wins and 0x61 turns
        // back into 'A', never 'a'.
        if (std::uint8_t e = asciiToEia_[c]; e && !eiaToAscii_[e]) eiaToAscii_[e] = static_cast<std::uint8_t>(c);
    }
    // ASCII is the bridge: only characters with both codes are joined, so 0xC3 pairs with 0x73
    // through 'C'.
    for (int c = 0; c < 256; ++c) {
        std::uint8_t i = asciiToIso_[c], e = asciiToEia_[c];
        if (!i || !e) continue;
        isoToEia_[i] = e;
        if (!eiaToIso_[e]) eiaToIso_[e] = i;
    }
}

std::uint8_t NtCodeConvert::ConvertToAscii(std::uint8_t code, std::int32_t type) const
{
    switch (type) {
    case Ascii: return code;
    case Iso: return isoToAscii_[code];
    case Eia: return eiaToAscii_[code];
    default: return 0;
    }
}

std::uint8_t NtCodeConvert::ConvertToIso(std::uint8_t code, std::int32_t type) const
{
    switch (type) {
    case Ascii: return asciiToIso_[code];
    case Iso: return code;
    case Eia: return eiaToIso_[code];
    default: return 0;
    }
}

std::uint8_t NtCodeConvert::ConvertToEia(std::uint8_t code, std::int32_t type) const
{
    switch (type) {
    case Ascii: return asciiToEia_[code];
    case Iso: return isoToEia_[code];
    case Eia: return code;
    default: return 0;
    }
}

} // namespace qz
