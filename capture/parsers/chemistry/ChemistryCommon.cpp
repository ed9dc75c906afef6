#include "capture/parsers/chemistry/ChemistryCommon.h"

#include "capture/common/CaptureDb.h"
#include "capture/common/SafeName.h"
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ValueRules.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/NumberText.h"
#include "base/foundation/TextLines.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace qz::parsers::chemistry {

AstmRecord LineRecord(const std::string& line)
{
    AstmRecord r;
    r.fields = Split(line, '|');
    r.type = r.fields[0].empty() ? '\0' : r.fields[0].back();
    return r;
}

std::vector<AstmRecord> FrameRecords(ParseRun& run)
{
    std::string joined;
    const auto& frames = run.Input().records;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        run.RawSaveWithRunStamp(frames[k], static_cast<int>(k));
        // A frame ends a line: the record read drops the CR LF that closes a frame, and the
        // checksum of one frame would otherwise open the line of the next frame's record.
        joined += frames[k] + '\r';
    }
    std::vector<AstmRecord> records;
    AstmAssembler assembler(run);
    for (std::string piece : Split(joined, '\r')) {
        if (!piece.empty() && piece[0] == '\n')
            piece.erase(0, 1);
        AstmRecord r;
        if (!piece.empty() && assembler.Feed(piece, r))
            records.push_back(std::move(r));
    }
    return records;
}

std::string ComputedText(double value, int decimals)
{
    double rounded = decimals >= 0 ? qz::RoundOff(value, decimals) : value;
    if (rounded == 0)
        rounded = 0; // no "-0"
    return CNumber(rounded, CFormat::Shortest, 15);
}

std::optional<double> Measured(std::string_view value)
{
    std::string t = Trim(value);
    if (!IsNumber(t))
        return std::nullopt;
    return qz::CStrtod(t.c_str(), nullptr);
}

namespace {

bool RealDate(int y, int m, int d)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || m < 1 || m > 12 || d < 1)
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

std::optional<int> DateNumber(std::string_view ymd)
{
    if (ymd.size() != 8 || !IsDigits(ymd))
        return std::nullopt;
    const int n = std::atoi(std::string(ymd).c_str());
    if (!RealDate(n / 10000, n / 100 % 100, n % 100))
        return std::nullopt;
    return n;
}

} // namespace

std::optional<int> AgeAt(std::string_view birthYmd, std::string_view examYmd)
{
    auto birth = DateNumber(birthYmd);
    auto exam = DateNumber(examYmd);
    if (!birth || !exam)
        return std::nullopt;
    return (*exam - *birth) / 10000;
}

std::optional<double> Egfr(double creatinine, int age, std::string_view sex)
{
    if (creatinine <= 0 || age <= 0 || (sex != "1" && sex != "2"))
        return std::nullopt;
    double v = 194 * std::pow(creatinine, -1.094) * std::pow(static_cast<double>(age), -0.287);
    if (sex == "2")
        v *= 0.739;
    return v;
}

std::optional<double> PatientEgfr(ParseRun& run, double creatinine)
{
    if (creatinine <= 0)
        return std::nullopt;
    auto db = capture::CaptureDb::Open(run.Ctx());
    if (!db)
        return std::nullopt;
    capture::PatientInfo p = db->KanjyaInfoGet(run.line.KanjyaId);
    auto age = AgeAt(p.birthYmd, run.line.KensaYmd);
    if (!age)
        return std::nullopt;
    return Egfr(creatinine, *age, p.sex);
}

std::vector<Block> ReadBlocks(ParseRun& run, int from, int to, std::string_view extension, std::size_t digits)
{
    const bool framed = run.Input().framedLineFeeds;
    std::vector<Block> blocks;
    for (int n = from; n <= to; ++n) {
        std::filesystem::path file = run.BlockFile(n);
        if (digits > 0) {
            const std::string stem = file.stem().string();
            file.replace_filename(stem.substr(0, stem.rfind('_') + 1) + capture::ZeroPad(std::to_string(n), digits) +
                                  file.extension().string());
        }
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec))
            continue;
        run.RawSaveFile(file, n, extension);
        Block block{n, {}, {}};
        std::string bytes;
        const auto take = [&](std::string_view line) {
            if (std::optional<std::string> text = run.CheckedLine(line)) {
                block.lines.push_back(std::move(*text));
                block.dropped.push_back(run.LinesDropped());
            }
        };
        if (ReadFileBytes(file, bytes)) {
            if (framed)
                ForEachFramedLine(FramesApart(WithoutLineFeedsInFrames(bytes)), take);
            else
                ForEachLine(FramesApart(bytes), take);
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

bool CloseSeams(std::string& text)
{
    for (std::size_t etb; (etb = text.find('\x17')) != std::string::npos;) {
        const std::size_t stx = text.find('\x02', etb);
        if (stx == std::string::npos) {
            text.erase(etb);
            return true;
        }
        std::size_t end = stx + 1;
        if (end < text.size() && text[end] >= '0' && text[end] <= '7')
            ++end;
        text.erase(etb, end - etb);
    }
    return false;
}

namespace {

// Where the rest of a continued record begins in the next frame's line: after its STX (the
// checksum of the frame before may stand in front) and frame number; npos when it is no such line.
std::size_t ContinuationStart(const std::string& text)
{
    const std::size_t stx = text.find('\x02');
    if (stx == std::string::npos || stx > 2)
        return std::string::npos;
    std::size_t from = stx + 1;
    if (from < text.size() && text[from] >= '0' && text[from] <= '7')
        ++from;
    return from;
}

} // namespace

ContinuedRecords::~ContinuedRecords()
{
    try {
        DropOpen();
    } catch (...) {
        // Telling of a cut record must not end the program.
    }
}

void ContinuedRecords::DropOpen()
{
    if (!open_)
        return;
    open_ = false;
    run_.Unfinished(head_);
    head_.clear();
}

bool ContinuedRecords::Take(std::string& line)
{
    if (open_) {
        if (const std::size_t from = ContinuationStart(line); from != std::string::npos) {
            open_ = false;
            line = head_ + line.substr(from);
            head_.clear();
        } else {
            DropOpen(); // the rest never came
        }
    }
    if (CloseSeams(line)) {
        open_ = true;
        head_ = line;
        return false;
    }
    return true;
}

namespace {

// A frame that opens a record of its own: its text (from `from`) begins as a header ("H|" and the
// delimiters) or as another record, its type, "|" and its sequence number. A one-letter field (a
// flag "H" or "L") at the start of a continued record's rest is followed by neither.
bool OpensRecord(const std::string& text, std::size_t from)
{
    if (from + 2 >= text.size() || text[from + 1] != '|')
        return false;
    const char type = text[from], next = text[from + 2];
    if (type == 'H')
        return next == '\\';
    return std::string_view("POQRCMLS").find(type) != std::string_view::npos && next >= '0' && next <= '9';
}

bool ChecksumOnly(const std::string& text)
{
    return !text.empty() && text.size() <= 2 && text.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
}

// A frame whose line shows no end: neither ETX nor ETB after its STX and frame number.
bool EndsAtEtb(const std::string& text, std::size_t from)
{
    return from != std::string::npos && text.find_first_of("\x03\x17", from) == std::string::npos;
}

} // namespace

namespace {

// The record of a frame's line is a terminator ("L|"): it carries nothing, so one left open by an
// instrument that ends every frame with ETB is read as it is.
bool Terminator(const std::string& text)
{
    const std::size_t from = ContinuationStart(text);
    const std::size_t at = from == std::string::npos ? 0 : from;
    return text.compare(at, 2, "L|") == 0;
}

// An open record whose rest never came: out of the blocks, kept raw with a log line.
void DropOpen(ParseRun& run, std::vector<Block>& out, std::size_t openBlock)
{
    std::vector<std::string>& lines = out[openBlock].lines;
    if (Terminator(lines.back()))
        return;
    run.Unfinished(lines.back());
    lines.pop_back();
    std::vector<std::size_t>& dropped = out[openBlock].dropped;
    if (dropped.size() > lines.size())
        dropped.pop_back();
}

} // namespace

namespace {

// The dropped count of line i of a block (see Block::dropped); `otherwise` when it has none.
std::size_t DroppedAt(const Block& block, std::size_t i, std::size_t otherwise)
{
    return i < block.dropped.size() ? block.dropped[i] : otherwise;
}

} // namespace

std::vector<Block> JoinEtbReads(ParseRun& run, const std::vector<Block>& blocks)
{
    std::vector<Block> out;
    bool open = false;  // the record of the last line of out[openBlock] goes on
    std::size_t openBlock = 0;
    std::size_t openDropped = 0; // the dropped count at the open record's line
    for (const Block& block : blocks) {
        out.push_back({block.n, {}, {}});
        for (std::size_t i = 0; i < block.lines.size(); ++i) {
            const std::string& text = block.lines[i];
            const std::size_t dropped = DroppedAt(block, i, openDropped);
            if (open && dropped != openDropped) {
                // The record's next frame was refused: what follows is no rest of it.
                open = false;
                DropOpen(run, out, openBlock);
            }
            if (open) {
                std::string& head = out[openBlock].lines.back();
                if (ChecksumOnly(text))
                    continue;
                open = false;
                if (!text.empty() && text[0] == '\x03') {  // the frame kept its CR: its tail
                    head += text;
                    continue;
                }
                const std::size_t from = ContinuationStart(text);
                if (from != std::string::npos && !OpensRecord(text, from)) {
                    head += text.substr(from);
                    open = EndsAtEtb(text, from);
                    continue;
                }
                // No frame follows (an EOT, a line of another kind): the rest never came. A next
                // frame that opens a record of its own leaves this one whole.
                if (from == std::string::npos)
                    DropOpen(run, out, openBlock);
            }
            out.back().lines.push_back(text);
            out.back().dropped.push_back(dropped);
            if (EndsAtEtb(text, ContinuationStart(text))) {
                open = true;
                openBlock = out.size() - 1;
                openDropped = dropped;
            }
        }
    }
    if (open)
        DropOpen(run, out, openBlock);
    return out;
}

std::vector<Block> JoinContinuedRecords(ParseRun& run, const std::vector<Block>& blocks)
{
    std::vector<Block> out;
    bool open = false;  // the record of the last line of out[openBlock] goes on
    std::size_t openBlock = 0;
    std::size_t openDropped = 0; // the dropped count at the open record's line
    for (const Block& block : blocks) {
        out.push_back({block.n, {}, {}});
        for (std::size_t i = 0; i < block.lines.size(); ++i) {
            std::string text = block.lines[i];
            const std::size_t dropped = DroppedAt(block, i, openDropped);
            if (open && dropped != openDropped) {
                // The record's next frame was refused: what follows is no rest of it.
                open = false;
                DropOpen(run, out, openBlock);
            }
            if (open) {
                open = false;
                if (const std::size_t from = ContinuationStart(text); from != std::string::npos) {
                    std::string& head = out[openBlock].lines.back();
                    head += text.substr(from);
                    open = CloseSeams(head);
                    continue;
                }
                DropOpen(run, out, openBlock); // the rest never came
            }
            open = CloseSeams(text);
            out.back().lines.push_back(std::move(text));
            out.back().dropped.push_back(dropped);
            if (open) {
                openBlock = out.size() - 1;
                openDropped = dropped;
            }
        }
    }
    if (open)
        DropOpen(run, out, openBlock);
    return out;
}

void WriteComputed(ParseRun& run, const std::string& code, const std::string& name, const std::string& value,
                   const std::string& unit)
{
    run.line.KensaCd = code;
    run.line.KensaName = name;
    run.line.KensaDt = value;
    run.line.Tani = unit;
    run.line.IjyoFlg.clear();
    run.line.KijyunFrom.clear();
    run.line.KijyunTo.clear();
    run.line.Comment.clear();
    run.WriteItem();
}

} // namespace qz::parsers::chemistry

namespace qz::parsers::chemistry {

std::string Hour24(const std::string& hour, std::string_view marker)
{
    const std::string h = Trim(hour);
    if ((marker != "AM" && marker != "PM") || !IsDigits(h) || h.empty())
        return h;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", std::atoi(h.c_str()) % 12 + (marker == "PM" ? 12 : 0));
    return buf;
}

std::string JoinedText(const std::vector<Block>& blocks)
{
    std::string text;
    for (const Block& b : blocks)
        for (const std::string& l : b.lines)
            text += l + "\r\n";
    return text;
}

std::string CodeFromList(const std::string& name, const char* const* names, std::size_t count,
                         std::string_view prefix, int step, bool anyCase)
{
    const std::string key = anyCase ? Upper(name) : name;
    for (std::size_t i = 0; i < count; ++i) {
        if (*names[i] && key == (anyCase ? Upper(names[i]) : std::string(names[i]))) {
            char digits[16];
            std::snprintf(digits, sizeof digits, "%03zu", (i + 1) * static_cast<std::size_t>(step));
            return std::string(prefix) + digits;
        }
    }
    return name;
}

void WriteResultItem(ParseRun& run, const ResultItem& item, const FlagRow* flags, std::size_t count, bool keepDecimals)
{
    run.line.KensaName = item.name;
    run.line.KensaCd = item.code;
    run.line.Tani = item.unit;
    run.line.KijyunFrom = item.low;
    run.line.KijyunTo = item.high;
    FlagFromTable(run, item.flag, flags, count);
    run.line.KensaDt = FullWidthSigns(keepDecimals ? FormatKeepDecimals(item.value) : item.value);
    run.WriteItem();
}

void FlagFromTable(ParseRun& run, const std::string& sent, const FlagRow* rows, std::size_t count)
{
    run.line.IjyoFlg.clear();
    run.line.Comment.clear();
    for (std::size_t i = 0; i < count; ++i) {
        if (sent == rows[i].sent) {
            run.line.IjyoFlg = rows[i].flag;
            run.line.Comment = rows[i].comment;
            return;
        }
    }
}

} // namespace qz::parsers::chemistry
