// Outside-lab result files in the QZ_Base layout: comma-separated lines, one per item, fifteen
// columns. Each run of lines of one date and patient becomes a result file.
#include "capture/parsers/folderimport/FolderImportParsers.h"

#include "capture/common/CaptureLog.h"
#include "capture/common/StartTables.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/folderimport/FolderPass.h"
#include "capture/parsers/folderimport/GroupSplitter.h"
#include "capture/parsers/vitals/LinkFolderText.h"
#include "base/foundation/Dates.h"
#include "base/foundation/ByteScan.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <map>

namespace qz::parsers::folderimport {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNoData = "出力データがありません。";
constexpr std::string_view kDone = "処理完了しました。";

bool ReadEnding(const fs::path& file)
{
    // The laboratories' systems write these four forms; any other (".Csv", ".dat") is another
    // system's file and stays untouched in the link folder.
    const std::string name = file.filename().string();
    for (const char* ending : {"csv", "CSV", "txt", "TXT"})
        if (name.ends_with(ending))
            return true;
    return false;
}

// A line's columns, counted from 1; column 0 (a name the layout lacks) and columns past the end
// read as empty. They look into the line, which outlives them.
struct Columns15 {
    std::vector<std::string_view> c;
    std::string_view At(int n) const { return n >= 1 && static_cast<std::size_t>(n) <= c.size() ? c[n - 1] : std::string_view(); }
    bool Has(int n) const { return n >= 1 && static_cast<std::size_t>(n) <= c.size(); }
};

// The line without its quotes; `store` holds it when there were any.
std::string_view Unquoted(std::string_view line, std::string& store)
{
    if (line.find('"') == std::string_view::npos)
        return line;
    store = RemoveAll(line, "\"");
    return store;
}

// The leading columns of a line (cut at every ","), found by their commas eight bytes at a time: a
// reader that looks at a few leading columns of every line leaves the rest of it uncut.
class LeadingColumns {
public:
    // Cuts the first `upTo` (at least one) columns of `line`, which outlives them; gives how many
    // there are of them (`upTo` when the line has more).
    std::size_t Cut(std::string_view line, std::size_t upTo)
    {
        line_ = line;
        if (ends_.size() < upTo)
            ends_.resize(upTo);
        std::size_t* const end = ends_.data();
        std::size_t count = 0;
        const char* const p = line.data();
        std::size_t i = 0;
        for (; i + 8 <= line.size(); i += 8)
            for (std::uint64_t commas = bytescan::EveryByteEqual(bytescan::Word(p + i), ','); commas != 0;
                 commas &= commas - 1) {
                end[count++] = i + static_cast<std::size_t>(std::countr_zero(commas)) / 8;
                if (count == upTo)
                    return count_ = count;
            }
        for (; i < line.size(); ++i)
            if (line[i] == ',') {
                end[count++] = i;
                if (count == upTo)
                    return count_ = count;
            }
        end[count++] = line.size();
        return count_ = count;
    }
    // Column n, counted from 1; empty for 0 and for one past those cut.
    std::string_view At(int n) const
    {
        if (n < 1 || static_cast<std::size_t>(n) > count_)
            return {};
        const std::size_t from = n == 1 ? 0 : ends_[n - 2] + 1;
        return {line_.data() + from, ends_[n - 1] - from};
    }

private:
    std::string_view line_;
    std::vector<std::size_t> ends_; // where each column cut ends: at its comma or at the line's end
    std::size_t count_ = 0;
};

// A column of a line read as CP932 bytes, without its double quotes and decoded, into `store`. The
// line's block was checked whole before: every byte decodes, and no character is cut, since no
// CP932 character holds a comma or a quote.
std::string_view DecodedColumn(std::string_view bytes, std::string& store)
{
    store = FromCp932(RemoveAll(bytes, "\""));
    return store;
}

// The text that the decoded line without its quotes has in a column of CP932 bytes: the bytes
// themselves when they are ASCII without a quote (ASCII reads the same in CP932 and in UTF-8).
inline std::string_view ColumnText(std::string_view bytes, std::string& store)
{
    const std::size_t other = bytescan::Scan(
        bytes, 0, [](std::uint64_t w) { return (w & bytescan::kHighs) | bytescan::BytesEqual(w, '"'); },
        [](unsigned char c) { return c >= 0x80 || c == '"'; });
    return other == bytes.size() ? bytes : DecodedColumn(bytes, store);
}

// Whether a date column reads as a date a result can carry: the calendar's, or "00000000", which
// instruments write for none. The usual shape is read without making its digits a text.
bool DateTaken(std::string_view date)
{
    const auto taken = [](std::string_view digits) { return digits == "00000000" || IsYmdDate(digits); };
    if (char ymd[8]; UsualDateDigits(date, ymd))
        return taken(std::string_view(ymd, sizeof ymd));
    return taken(DateDigits(date));
}

// Whether the bytes of a date column read as a date a result can carry (DateTaken of their text),
// kept for the bytes of the line before: the lines of one date follow each other, and the answer
// is the bytes' alone.
class DateAnswers {
public:
    bool Taken(std::string_view bytes)
    {
        if (!known_ || bytes != bytes_) {
            std::string text;
            taken_ = DateTaken(ColumnText(bytes, text));
            bytes_.assign(bytes);
            known_ = true;
        }
        return taken_;
    }

private:
    std::string bytes_;
    bool known_ = false;
    bool taken_ = false;
};

// Where a QZ_Base line's fields stand (columns from 1, 0 when the file has none) and the rules of
// the code.
struct Layout {
    std::array<int, capture::SeqField::Count> pos{};
    bool oml = false;            // the patient column holds a 13-character key, then the ID
    bool kaisyaFromSlot = false; // field 16 is the slot's Kaisya, never the file's company
    bool once = false;           // a run-once code (9011, 9013, 9015, 9017)
};

std::string CleanPatient(std::string_view cut)
{
    // Read for every line of inputs of millions: an ID without a mark is not copied on the way.
    constexpr std::string_view kMarks[] = {"J", "j", "@", "＠"};
    const std::string_view trimmed = TrimView(cut);
    // Most IDs are digits alone, which hold no mark; without zeros in front they are their own
    // number form already.
    if (std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        if (!trimmed.empty() && (trimmed[0] != '0' || trimmed.size() == 1))
            return std::string(trimmed);
        return NormalPatientId(trimmed);
    }
    if (std::none_of(std::begin(kMarks), std::end(kMarks),
                     [&](std::string_view mark) { return trimmed.find(mark) != std::string_view::npos; }))
        return NormalPatientId(trimmed);
    std::string id(trimmed);
    for (std::string_view mark : kMarks)
        id = RemoveAll(id, mark);
    return NormalPatientId(id);
}

std::string Flag(std::string_view cut)
{
    const std::string t = Trim(cut);
    if (t == "↑")
        return "H";
    if (t == "↓")
        return "L";
    return t;
}


// One pass over the link folder with the lines read by `layout`.
void ReadQzBase(ParseRun& run, const Layout& layout)
{
    using namespace capture::SeqField;
    const auto& pos = layout.pos;
    const std::string commandKey = run.Ctx().entryKey;
    // The lines said before any line is taken (a missing folder, no data) name patient and key "0".
    run.Defaults();

    ImportCycle cycle(run, "*.*", ImportCycle::Walk::Recursive, ImportCycle::Named("IngaiEdit"));
    if (!cycle.FolderUsable()) {
        // A run-once import would otherwise say "no data" for a folder that is not there: it ends
        // abnormally after the routine's own line. A polled one, reported once by the cycle, goes
        // on polling.
        if (layout.once)
            EndWithoutLinkFolder(run);
        run.Report().notice = std::string(kNoData);
        return;
    }
    // The site's column order has no date or patient: no line can be placed, and at the first line
    // to place the program ends abnormally until the file is set right. The inputs stay where they are.
    const bool placeable = pos[KensaYmd] != 0 && pos[KanjyaId] != 0;
    cycle.KeepList(WorkListName(run));
    const std::size_t least = static_cast<std::size_t>(std::max(pos[KensaYmd], pos[KanjyaId]));
    // The columns the first reading looks at lie within the first `looked`.
    const std::size_t looked = std::max({least, static_cast<std::size_t>(pos[KensaCd]),
                                         static_cast<std::size_t>(pos[KensaName]), std::size_t{1}});
    const capture::CaptureProcess& process = run.Ctx().Process();
    GroupSplitter split(run);
    // The run closes with one outcome line, naming the last line taken.
    run.CloseFilesQuietly();
    int number = 0;
    bool any = false;
    for (const fs::path& file : cycle.Ready()) {
        ++number;
        if (!ReadEnding(file))
            continue;
        // The input is read twice, line by line, and never held whole: once to see which lines
        // can be placed, once to write its results.
        std::map<std::size_t, std::string> unplaced; // the lines that are no result, and why
        bool anyPlaced = false;
        std::size_t lineNo = 0;
        // The program's end stops the first reading too: the input stays untouched for the next start.
        struct Ended {};
        bool readable = false;
        std::string why;
        // Cut into the same room line after line (the views look into the line at hand only).
        LeadingColumns lead;
        Columns15 row;
        DateAnswers dates; // kept from line to line of the input
        try {
            // Read as the file's own bytes, each block checked whole as the decode checks it: the
            // columns are cut from the bytes, and only a column looked at that holds a byte beyond
            // ASCII is decoded, so every decision is taken on the text the second reading has.
            readable = EachCp932Line(cycle.OnDisk(file), [&](std::string_view line) {
                if (process.ending.load())
                    throw Ended{};
                ++lineNo;
                // A line of quotes alone is empty once they go.
                if (line.find_first_not_of('"') == std::string_view::npos)
                    return;
                if (!placeable)
                    capture::ErrEnd(run.Ctx(), "QZ_SEQ.DATに検査日またはカルテIDの順番がありません");
                // The quotes hold no comma: the line's columns are those of the line without them,
                // each with its quotes still in (ColumnText takes them out).
                const std::size_t columns = lead.Cut(line, looked);
                std::string text; // a column decoded, where it is not ASCII
                if (columns < least)
                    unplaced[lineNo] = std::to_string(lineNo) + "行目: カルテIDなし";
                else if (TrimView(ColumnText(lead.At(pos[KensaCd]), text)).empty() &&
                         TrimView(ColumnText(lead.At(pos[KensaName]), text)).empty())
                    unplaced[lineNo] = std::to_string(lineNo) + "行目に項目コード・項目名がありません";
                else if (!dates.Taken(lead.At(pos[KensaYmd])))
                    unplaced[lineNo] = std::to_string(lineNo) + "行目の検査日(" +
                                       Trim(ColumnText(lead.At(pos[KensaYmd]), text)) + ")は日付ではありません";
                else
                    anyPlaced = true;
            }, &why);
        } catch (const Ended&) {
            return;
        }
        if (!readable) {
            cycle.Quarantine(file, why);
            continue;
        }
        // A file none of whose lines can be placed is no export of the laboratory: it goes aside
        // whole. Otherwise each line that cannot be placed is refused alone and the others go over.
        if (!anyPlaced && !unplaced.empty()) {
            cycle.Quarantine(file, unplaced.begin()->second);
            continue;
        }
        run.RawSaveFile(file, number, "csv", ParseRun::RawNumber::InStampToo);
        any = true;
        // Every input starts from the start values: nothing of another file reaches its lines.
        run.Defaults();
        run.line.KensaHm = "000000";
        run.line.KentaiNo = "000000";
        run.line.KanjyaId = "0";
        run.line.Kaisya = "HVM";
        run.line.More = {"", ""}; // field 20 empty, and the line ends in a comma
        split.NewInput();
        lineNo = 0;
        std::string key; // the line's entry key
        const bool read = EachFileLine(cycle.OnDisk(file), TextCode::Cp932, [&](std::string&& text) {
            std::string store;
            row.c.clear();
            if (const std::string_view cut = Unquoted(text, store); !cut.empty())
                SplitViewsInto(cut, ',', row.c);
            split.CountLine();
            ++lineNo;
            if (row.c.empty())
                return;
            if (const auto refused = unplaced.find(lineNo); refused != unplaced.end()) {
                // Kept raw, said, an error file of its own; the lines around it go over.
                run.Malformed(text, refused->second);
                return;
            }
            CurrentLine& l = run.line;
            l.KensaHm = "000000";
            l.KensaYmd = DateDigits(row.At(pos[KensaYmd]));
            const std::string_view patient = row.At(pos[KanjyaId]);
            key.assign(commandKey);
            if (layout.oml) {
                // The key is the column's first 13 characters, the patient its last six.
                key = Left(patient, 13);
                l.KanjyaId = CleanPatient(Right(patient, 6));
            } else {
                l.KanjyaId = CleanPatient(patient);
            }
            split.Key(TrimView(row.At(pos[KensaYmd])), TrimView(patient));
            // A short line leaves the item columns it lacks empty, never another item's.
            // Taken into the fields' own room, which the lines before left (no text made per field).
            l.KensaCd.assign(TrimView(row.At(pos[KensaCd])));
            l.KensaName.assign(TrimView(row.At(pos[KensaName])));
            if (l.KensaCd.empty())
                l.KensaCd = l.KensaName;
            l.IjyoFlg = Flag(row.At(pos[IjyoFlg]));
            l.KijyunFrom.assign(TrimView(row.At(pos[KijyunFrom])));
            l.KijyunTo.assign(TrimView(row.At(pos[KijyunTo])));
            l.Option.assign(TrimView(row.At(pos[Option])));
            l.KensaDt = FullWidthSigns(row.At(pos[KensaDt]));
            l.Tani.assign(TrimView(row.At(pos[Tani])));
            if (layout.kaisyaFromSlot)
                l.Kaisya = run.Ctx().settings.kaisya;
            else if (const std::string_view kaisya = TrimView(row.At(pos[Kaisya])); !kaisya.empty())
                l.Kaisya = kaisya;
            if (row.Has(pos[OrderNo]))
                key.assign(TrimView(row.At(pos[OrderNo])));
            run.Ctx().entryKey = key;
            run.WriteItem();
        });
        // A file that could not be read again gives nothing: it stays for a later tick.
        if (!read)
            run.Fail();
        run.Ctx().entryKey = commandKey;
        // The input goes only once its result files lie in the hand-over folder.
        cycle.HandOverAndRemove(file, EmptyFile::HandOver);
    }
    // Files still being written are read at a later tick: the pass says nothing of them.
    if (!any && cycle.AnyFound() && cycle.Ready().empty())
        return;
    if (!any) {
        run.LogLine("出力データなし -- ");
        run.Report().notice = std::string(kNoData);
        return;
    }
    // Inputs set aside (of no bytes, of no result) or left for a later tick gave no output.
    if (cycle.AnyHandedOver())
        run.LogLine("出力完了(Write) -- ");
    run.Report().notice = std::string(kDone);
}

} // namespace

void IngaiBaseEdit(ParseRun& run)
{
    using namespace capture::SeqField;
    const std::string code = run.Code();
    Layout layout;
    layout.pos = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 11, 12, 13, 14, 0}; // 透析前後 is not read
    layout.oml = code == "9013" || code == "9014";
    layout.kaisyaFromSlot = code == "9015" || code == "9016";
    layout.once = code == "9011" || code == "9013" || code == "9015";
    ReadQzBase(run, layout);
}

void IngaiBaseSortEdit(ParseRun& run)
{
    using namespace capture::SeqField;
    const auto& seq = run.Ctx().Tables().seq.pos;
    Layout layout;
    // A column goes to the first name of the list at its position (so one shared with 氏名カナ or
    // 性別 is never read); order number and time are not used.
    for (int name = KensaYmd; name <= Kaisya; ++name)
        if (std::find(seq.begin(), seq.begin() + name, seq[name]) == seq.begin() + name)
            layout.pos[name] = seq[name];
    layout.kaisyaFromSlot = true;
    layout.once = run.Code() == "9017";
    ReadQzBase(run, layout);
}

} // namespace qz::parsers::folderimport
