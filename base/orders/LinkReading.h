#pragma once
// What the readers of the order links share: the context and outcome of one file, its lines, the
// slots of a link and the order-code maps. One reader per file (ReadQualis.cpp ... ReadRacco.cpp);
// the link table in OrderReaders.cpp names them.
#include "base/foundation/SettingsTables.h"
#include "base/foundation/TextLines.h"
#include "base/orders/FixedLine.h"
#include "base/orders/OrderReaders.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qz::orders::links {

using Outcome = OrderReaders::Outcome;
using Context = OrderReaders::Context;
inline constexpr const char* kUpdating = "オーダデータ更新中。";

// The order files' lines, ended as the ordering systems' own readers end them (CR LF, LF or a lone CR).
inline std::vector<std::string> Lines(std::string_view text) { return qz::TextLines(text); }

// The same lines one at a time, for a reader that goes through a file once: a big file is not held
// a second time as a list of its lines.
class EachLine {
public:
    explicit EachLine(std::string_view text) : text_(text) {}
    struct End {};
    class Iterator {
    public:
        explicit Iterator(std::string_view text) : text_(text) {}
        std::string operator*() const { return std::string(qz::LineAt(text_, start_).line); }
        Iterator& operator++()
        {
            start_ = qz::LineAt(text_, start_).next;
            return *this;
        }
        bool operator!=(End) const { return start_ < text_.size(); }

    private:
        std::string_view text_;
        std::size_t start_ = 0;
    };
    Iterator begin() const { return Iterator(text_); }
    End end() const { return {}; }

private:
    std::string_view text_;
};

std::string SlotName(const OrderSetup& s, std::string_view mcd);
bool SlotHas(const OrderSetup& s, std::string_view mcd);
// Slots whose first (or, with `second`, also second) order link is `kind`, with an instrument code.
std::vector<int> LinkSlots(const OrderSetup& s, std::string_view kind, bool second = true);
std::string SexWord(std::string_view code);

// An order-code map as the settings loader holds it: the fields of a line from the rule's first
// column on. Field 0 is the instrument code, field 1 the outside system's test code.
class CodeMap {
public:
    CodeMap(const qz::SettingsTable* table, const qz::TableRule& rule) : table_(table), first_(rule.firstColumn) {}
    int Count() const { return table_ ? table_->Count() : 0; }
    std::string Field(int row, int field) const { return table_ ? table_->Cell(row, first_ + field) : std::string(); }
    // The first row from `from` on whose test code is `code`; 0 when none.
    int Find(std::string_view code, int from = 1) const
    {
        for (int r = from; r <= Count(); ++r)
            if (table_->Cell(r, first_ + 1) == code) return r;
        return 0;
    }

private:
    const qz::SettingsTable* table_;
    int first_;
};

// A new waiting header; `ownKey`: the header is its own order number.
void Header(Context& c, const std::string& orderNo, std::string kanjyaId, const std::string& ymd,
            const std::string& kikiCd, const std::string& kikiName, bool ownKey = false);

// The fixed-width records of order links 6, 7 and 9.
struct FixedLayout {
    int patientFrom, patientTo;
    int codeStep, codeCount;
    bool dateFromOrderNo;  // empty date: characters 9-16
};

// Every "O1" record is an order: it sets the update flag and the status text even when none of
// its codes leads to a configured instrument. Nothing is logged (the ordering system's codes that
// this installation does not measure are no fault).
Outcome RegisterFixed(Context& c, const std::vector<FixedLine>& records, const FixedLayout& lay, const CodeMap& map);
std::vector<FixedLine> LineRecords(const std::string& text);

// The readers, one per order link (order link 11 stores the files of a call together).
Outcome ReadQualis(Context& c);
Outcome ReadIppo(Context& c);
Outcome ReadQZBase(Context& c);
Outcome ReadKenshin(Context& c);
Outcome ReadTosmec(Context& c);
Outcome ReadHiSeed(Context& c);
Outcome ReadQZOrder(Context& c);
Outcome ReadYuyama(Context& c);
Outcome ReadDynamics(Context& c);
Outcome ReadRacco(Context& c);
Outcome StoreRacco(Context& c);

} // namespace qz::orders::links
