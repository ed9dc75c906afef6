#pragma once
// Tells in which character code an array of bytes is written, by scoring the bytes under each
// candidate code and answering with the best.
#include "charcode/CharTypes.h"

#include <cstddef>
#include <string>

namespace morvik {

// Only the first this many bytes are scored (a sequence starting among them may read beyond).
inline constexpr std::size_t kJudgeWindow = 100000;

// Answers "SJIS", "JIS", "EUC", "UTF7", "UTF8", "UNICODE", or "BIN" (only when blnBin is true).
// Empty input scores 0 under every code and so answers "SJIS".
std::string JudgeCode(const Bytes& bytes, bool blnBin = false);

// The scorers: 100 means the bytes fit the code perfectly. SJIS and EUC can fall below 0.
double ScoreJIS(const Bytes& bytes);
double ScoreUNICODE(const Bytes& bytes);
double ScoreUTF8(const Bytes& bytes);
double ScoreUTF7(const Bytes& bytes);
double ScoreSJIS(const Bytes& bytes);
double ScoreEUC(const Bytes& bytes);
double ScoreBIN(const Bytes& bytes);
// Points of the UTF-16 code unit at `pos` (low byte at pos, high byte at pos + 1).
double ScoreUnicodeUnit(const Bytes& bytes, std::size_t pos);

} // namespace morvik
