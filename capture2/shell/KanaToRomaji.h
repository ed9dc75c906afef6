#pragma once
// A name in half-width katakana as romaji, for the window's name test: each kana by its table,
// letters in lower case (the caller puts each word into proper case).
#include <string>
#include <string_view>

namespace qz::capture2 {

// A kana followed by its voiced or semi-voiced mark ("ｶﾞ", "ﾊﾟ") is read as the pair before the
// kana alone; the small kana read as their large ones ("ｷｬ" gives "kiya"), the long-vowel mark and
// the hyphen as "-". A character in no table (a blank between the words, a letter, a mark after a
// kana that takes none) stays as it is.
std::string KanaToRomaji(std::string_view kana);

} // namespace qz::capture2
