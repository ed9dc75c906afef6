#pragma once
// Reference-range look-up and judgement of one result item. The outcome is returned in a value
// instead of module-wide variables, so one item's judgement cannot leak into the next.
#include <string>
#include <string_view>

#include "main/send/values/SendTables.h"

namespace qz::send {

struct Judgement {
    std::string low;    // lower bound as stored
    std::string high;   // upper bound as stored
    std::string flag;   // "H", "L" or empty
    bool Empty() const { return low.empty() && high.empty() && flag.empty(); }
};

// First row (0-based) whose name equals `name` and whose instrument is empty or `instrument`; -1.
int KijyunFind(const Table& master, std::string_view name, std::string_view instrument);

// Numeric judgement against the bounds of the sex. Returns 1 when the value is not numeric.
// `femaleForUnknown`: key KijyunInit "1" (unknown sex takes the female columns, no fallback).
int KijyunHantei(const TableRow& row, std::string_view sex, std::string_view value,
                 bool femaleForUnknown, Judgement& j);

// Judgement with a judgement kind ("C", "L", "E", "U", other). `sex` is in-out: "M"/"O" -> "1",
// "F" -> "2" (not for kind "C").
int KijyunHantei2(const TableRow& row, std::string& sex, std::string_view value, std::string_view kind,
                  Judgement& j);

// 0 not a qualitative urine item of the instrument, 1 ordinary, 2 urobilinogen, by the urine item
// table the send took at start (SendTables::nyouKomoku): an empty table answers 0 for every item.
int NyouKomokuKind(const Table& nyouKomoku, std::string_view instrument, std::string_view name);

// Qualitative urine mark judgement; may set j.flag. `hospCd`: key HospCD of section User.
void TeiseiHantei(const Table& nyouKomoku, std::string_view instrument, std::string_view name,
                  std::string_view mark, std::string_view hospCd, Judgement& j);

} // namespace qz::send
