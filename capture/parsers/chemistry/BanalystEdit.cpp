// Banalyst family over ASTM (1220 Banalyst ACE, 1280 SI-3610/3620, 3040 Yumizen M100): item codes
// built from the running instrument code; each line keeps its own record's date and time, and the
// patient and sample of the order record before it. Each sample goes over in a file of its own.
#include "base/foundation/AtomicFile.h"
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/SampleMarks.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"

#include <string>
#include <string_view>
#include <vector>

namespace qz::parsers::chemistry {

namespace {

struct Item {
    std::string name, value, unit, flag, ymd, hm, low, high;
    std::string patient, sample; // of the order record before it
    int order;                   // its sample (SampleMarks)
};

const FlagRow kFlags[] = {{"<", "L", ""}, {">", "H", ""}, {"A", "", "異常"}};

std::string ItemCode(const std::string& code, const std::string& name)
{
    static const char* const kNames[] = {"CRP",        "hsCRP", "HbA1c(NGSP)", "HbA1c(JDS)",
                                         "HbA1c(IFCC)", "CysC",  "eGFRcys"};
    for (std::size_t i = 0; i < std::size(kNames); ++i)
        if (name == kNames[i])
            return code + "0" + std::to_string(i + 1) + "0";
    return name;
}

// Whether one of the block files 0 to `count` holds a result record (after its frame's STX and
// number, at a line's start). Only read, not saved: a reception too short to read leaves no copy.
bool HoldsResultRecord(const ParseInput& in, int count)
{
    for (int n = 0; n <= count; ++n) {
        std::string block;
        if (!qz::ReadFileBytes(BlockFileIn(in.folder, n), block))
            continue;  // a block not written holds nothing
        for (std::size_t at = 0; at < block.size();) {
            std::size_t end = block.find_first_of("\r\n", at);
            if (end == std::string::npos) end = block.size();
            std::string_view line(block.data() + at, end - at);
            if (!line.empty() && line.front() == '\x02') line.remove_prefix(1);
            if (!line.empty() && line.front() >= '0' && line.front() <= '7') line.remove_prefix(1);
            if (line.starts_with("R|")) return true;
            at = end + 1;
        }
    }
    return false;
}

} // namespace

void BanalystEdit(ParseRun& run)
{
    run.Defaults();
    run.SetPatientId("");
    const int count = run.Input().blockCount;
    // Fewer than seven blocks (ENQ, header, patient, order, result, terminator, EOT) is not a whole
    // transmission: nothing written, nothing logged. The acknowledged samples of a transmission cut
    // short come without the terminator record the instrument never sent: it is counted in. A
    // message without its patient record is whole in six, as its order names the patient: one that
    // holds a result was acknowledged for it, and is read.
    if (count + (run.Input().cutShort ? 1 : 0) < 6 && !HoldsResultRecord(run.Input(), count))
        return;
    run.OpenResultFile();
    std::vector<Item> items;
    SampleMarks marks;
    AstmAssembler assembler(run);
    const std::vector<Block> blocks = ReadBlocks(run, 0, count, "txt");
    for (const Block& block : blocks) {
        for (const std::string& line : block.lines) {
            AstmRecord rec;
            if (line.empty() || !assembler.Feed(line, rec))
                continue;
            if (rec.type == 'O') {
                // "000000" only when the record ends before its sample field; a blank one stays empty.
                run.line.KentaiNo = rec.Count() < 4 ? "000000" : SampleNo6(RemoveAll(Trim(rec.Field(4)), "^"));
                run.SetPatientId(RemoveAll(Trim(rec.Field(3)), "^"));
                marks.Order();
            } else if (rec.type == 'R' && rec.Count() >= 3) {
                Item item;
                std::vector<std::string> test = Components(rec.Field(3), '^');
                if (test.size() < 4) {
                    // A test ID without its name component cannot be filed: it alone is refused, the
                    // reception kept raw and an error line handed over beside the other results.
                    run.Malformed(JoinedText(blocks), "4番目の成分のない検査ID: " + rec.Field(3));
                    continue;
                }
                item.name = Trim(test[3]);
                item.value = Trim(rec.Field(4));
                item.unit = Trim(rec.Field(5));
                std::vector<std::string> range = Components(Trim(rec.Field(6)), '^');
                range.resize(std::max<std::size_t>(range.size(), 5));
                item.low = range[3];
                item.high = range[4];
                item.flag = Trim(rec.Field(7));
                const std::string start = Trim(rec.Field(12));
                item.ymd = Left(start, 8);
                // Both empty only when the record ends before its start field.
                item.hm = rec.Count() < 12 ? std::string() : Mid(start, 9, 4) + "00";
                item.patient = run.line.KanjyaId; // each result keeps the order it follows
                item.sample = run.line.KentaiNo;
                item.order = marks.Number();
                items.push_back(std::move(item));
            } else if (rec.type == 'R') {
                // Too short to hold a test: no item, but not dropped without a trace.
                run.KeepUnread(RecordText(rec));
            }
        }
    }
    for (const Item& item : items) {
        run.line.KensaYmd = item.ymd;
        run.line.KensaHm = item.hm;
        run.line.KanjyaId = item.patient;
        run.line.KentaiNo = item.sample;
        run.Sample(std::to_string(item.order));
        WriteResultItem(run, {item.name, ItemCode(run.Code(), item.name), item.value, item.unit, item.low, item.high, item.flag},
                        kFlags, std::size(kFlags), false);
    }
    run.HandOver();
}

} // namespace qz::parsers::chemistry
