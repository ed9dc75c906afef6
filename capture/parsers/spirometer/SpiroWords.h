#pragma once
// Binary curve blocks of the spirometers: little-endian 16-bit words read from a bounded block
// file, the sign rule of the curve values, the waveform dump (HakeiFile) and the kind of an HI-801
// reception.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qz::parsers::spirometer {

class WordBlock {
public:
    enum class State { Missing, TooLarge, Read };

    // Reads the whole file when it holds at most `maxBytes` bytes. A missing file is left missing.
    static WordBlock Load(const std::filesystem::path& path, std::size_t maxBytes);
    static WordBlock FromBytes(std::string bytes);

    State state() const { return state_; }
    bool Present() const { return state_ == State::Read; }
    const std::string& Bytes() const { return bytes_; }
    std::size_t ByteCount() const { return bytes_.size(); }
    // Words of the block: an odd last byte makes a last word of its own (high byte 0).
    std::size_t Words() const { return (bytes_.size() + 1) / 2; }
    // Word k (bytes 2k and 2k+1).
    std::uint16_t Word(std::size_t k) const { return At(2 * k); }
    // The word of bytes p (low) and p+1 (high); bytes beyond the end read as 0.
    std::uint16_t At(std::size_t p) const;

private:
    State state_ = State::Missing;
    std::string bytes_;
};

// The curve blocks' sign rule: a word above 32,896 stands for the word minus 65,535.
inline int SignedWord(std::uint16_t w) { return w > 32896 ? static_cast<int>(w) - 65535 : w; }

// The separator word of the waveform blocks.
inline constexpr std::uint16_t kMarker = 65535;

// Writes every word of the block as one decimal line (CP932 text, CR LF) to `path`.
bool WriteHakeiFile(const std::filesystem::path& path, const WordBlock& block);

// "H" (spirometry) when any of fields 1 to 4 of the HI-801's third text block is other than "0"
// (a missing field counts as other), else "B" (the second kind of reception).
std::string HI801ModeOf(std::string_view thirdBlock);

} // namespace qz::parsers::spirometer
