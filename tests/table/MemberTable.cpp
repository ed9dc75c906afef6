// The mutants of a member's reception and the roads they take.
#include "tests/table/MemberTable.h"

#include <algorithm>
#include <cctype>

#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "capture/common/StartTables.h"
#include "tests/capture/parsers/ParserHarness.h"
#include "tests/capture/shell/ReceiveSeam.h"
#include "tests/capture3/link/LinkSeams.h"

namespace qz::table {

namespace {

std::string Join(const std::vector<std::string>& parts, char sep)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? std::string(1, sep) : std::string()) + parts[i];
    return out;
}

bool IsDateTime(const std::string& field)
{
    if (field.size() < 8 || field.size() > 14) return false;
    if (field.compare(0, 2, "19") != 0 && field.compare(0, 2, "20") != 0) return false;
    return std::all_of(field.begin(), field.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// The record without its date and time fields: cut before the first field that holds a date and
// time (in a component of its own or whole), as an instrument leaves off the fields it has no value
// for.
std::string WithoutDates(const std::string& record, bool cut, bool& changed)
{
    const std::vector<std::string> fields = qz::Split(record, '|');
    for (std::size_t i = 1; i < fields.size(); ++i)
        for (const std::string& part : qz::Split(fields[i], '^'))
            if (IsDateTime(part)) {
                changed = true;
                if (cut) return Join(std::vector<std::string>(fields.begin(), fields.begin() + static_cast<long>(i)), '|');
                std::vector<std::string> emptied = fields;
                std::vector<std::string> parts = qz::Split(fields[i], '^');
                for (std::string& q : parts)
                    if (IsDateTime(q)) q.clear();
                emptied[i] = Join(parts, '^');
                for (std::size_t k = i + 1; k < emptied.size(); ++k)
                    if (IsDateTime(emptied[k])) emptied[k].clear();
                return Join(emptied, '|');
            }
    return record;
}

// The record's type: the text before its first "|", a frame number in front of an ASTM type left out.
std::string Type(const std::string& record)
{
    std::string t = record.substr(0, record.find('|'));
    if (t.size() == 2 && t[0] >= '0' && t[0] <= '7') t.erase(0, 1);
    return t;
}

bool IsOrder(const std::string& r)
{
    const std::string t = Type(r);
    return t == "O" || t == "OBR" || t == "ORC";
}

bool IsPatient(const std::string& r)
{
    const std::string t = Type(r);
    return t == "P" || t == "PID";
}

std::vector<std::string> Concat(std::initializer_list<const std::vector<std::string>*> parts)
{
    std::vector<std::string> all;
    for (const auto* p : parts) all.insert(all.end(), p->begin(), p->end());
    return all;
}

// The segments of an HL7 frame.
std::string Mllp(const std::vector<std::string>& segments)
{
    std::string t = "\x0b";
    for (const std::string& s : segments) t += s + "\r";
    return t + "\x1c\r";
}

// The arrivals that carry `records` on the member's wire.
std::vector<std::string> Arrivals(const Fixture& f, const std::vector<std::string>& records, Mutation m)
{
    using capture3::test::Frame;
    std::vector<std::string> out;
    if (m == Mutation::PlainLines) {
        for (const std::string& r : records) out.push_back(r + "\r\n");
        out.push_back(capture3::test::EOT);  // a sender that ends its transmission as it began: unframed
        return out;
    }
    switch (f.wire) {
    case Wire::E1381: {
        out.push_back(capture3::test::ENQ);
        int n = 1;
        for (const std::string& r : records) out.push_back(Frame(n++, r));
        out.push_back(capture3::test::EOT);
        break;
    }
    case Wire::StxLines: {
        int n = 1;
        for (const std::string& r : records) out.push_back("\x02" + std::to_string(n++ % 8) + r + "\r\n");
        break;
    }
    case Wire::CrText:
        for (const std::string& r : records) out.push_back(r + "\r");
        break;
    case Wire::CrLfText:
        for (const std::string& r : records) out.push_back(r + "\r\n");
        break;
    case Wire::Raw:
        out = records;
        break;
    case Wire::Mllp:
        if (m == Mutation::TwoMessagesInOneBlock || m == Mutation::BatchInOneBlock) {
            std::vector<std::string> block;
            if (m == Mutation::BatchInOneBlock) block = {"FHS|^~\\&|||||20261216120000", "BHS|^~\\&|||||20261216120000"};
            block.insert(block.end(), f.head.begin(), f.head.end());
            block.insert(block.end(), f.first.begin(), f.first.end());
            block.insert(block.end(), f.head.begin(), f.head.end());
            block.insert(block.end(), f.second.begin(), f.second.end());
            if (m == Mutation::BatchInOneBlock) block.insert(block.end(), {"BTS|2", "FTS|1"});
            out.push_back(Mllp(block));
        } else {
            out.push_back(Mllp(records));
        }
        break;
    case Wire::Serial:
    case Wire::Chunks:
    case Wire::Folder:
    case Wire::Blocks:
        break;
    }
    if (m == Mutation::SplitInTwo || m == Mutation::JoinedThreeToARead) {
        std::vector<std::string> cut;
        if (m == Mutation::SplitInTwo) {
            std::string all;
            for (const std::string& a : out) all += a;
            cut = {all.substr(0, all.size() / 2), all.substr(all.size() / 2)};
        } else {
            for (std::size_t i = 0; i < out.size(); ++i) {
                if (i % 3 == 0) cut.emplace_back();
                cut.back() += out[i];
            }
        }
        out = std::move(cut);
    }
    return out;
}

} // namespace

std::vector<std::string> Mutate(const Fixture& f, Mutation m, bool& changed)
{
    changed = true;
    std::vector<std::string> second = f.second;
    switch (m) {
    case Mutation::LaterWithoutDate:
    case Mutation::LaterWithEmptyDate:
        changed = false;
        for (std::string& r : second) r = WithoutDates(r, m == Mutation::LaterWithoutDate, changed);
        break;
    case Mutation::LaterWithoutOrder:
        changed = std::erase_if(second, IsOrder) > 0;
        break;
    case Mutation::LaterWithoutPatient:
        changed = std::erase_if(second, IsPatient) > 0;
        break;
    case Mutation::PassedOver:
        changed = !f.passedOver.empty();
        second.push_back(f.passedOver);
        break;
    case Mutation::Listed:
        changed = !f.mutant.empty();
        second = f.mutant;
        break;
    default:
        break;
    }
    return Concat({&f.head, &f.first, &second, &f.tail});
}

std::string Summary(const std::string& line)
{
    if (line.empty() || line.rfind("ERROR:", 0) == 0) return {};
    const std::vector<std::string> f = qz::Split(line, ',');
    if (f.size() < 14) return "?" + line;
    return f[3] + ":" + f[0] + ":" + f[13];
}

void Read(const std::string& text, HandedOver& out)
{
    for (std::size_t from = 0; from < text.size();) {
        std::size_t end = text.find("\r\n", from);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(from, end - from);
        if (line.rfind("ERROR:", 0) == 0) ++out.errors;
        if (const std::string s = Summary(line); !s.empty()) out.lines.push_back(s);
        from = end + 2;
    }
}

HandedOver RunOstrel3(const Fixture& f, Mutation m)
{
    using namespace capture3::test;
    bool changed = false;
    const std::vector<std::string> records = Mutate(f, m, changed);
    LinkRig rig(f.code, nullptr);
    UseProgramParser(rig);
    for (const std::string& a : Arrivals(f, records, m)) rig.Feed(qz::ToCp932(a));
    // The quiet time that ends a message of the quiet-time members.
    for (int i = 0; i < 4; ++i) rig.Advance(1000);
    HandedOver out;
    for (const auto& file : Files(rig.ctx.jyusinDataPath)) Read(ReadText(file), out);
    std::sort(out.lines.begin(), out.lines.end());
    for (const std::string& l : rig.pane) out.log += l + "\n";
    out.log += "replies: " + rig.replies + "\n";
    return out;
}

namespace {

// The records as lines of one file in the slot's link folder, taken by two ticks of the code's
// import cycle: the first sees the file, the second finds it stable and reads it.
HandedOver RunFolder(const Fixture& f, const std::vector<std::string>& records, Mutation m)
{
    parsers::test::Harness h(f.code);
    const std::filesystem::path in = std::filesystem::path(h.ctx.baseFolder) / "InData";
    std::filesystem::create_directories(in);
    h.ctx.settings.inData = in.string();
    *h.ctx.Process().tables = capture::LoadStartTables(h.ctx);
    std::string text;
    for (const std::string& r : records) text += r + "\r\n";
    if (m == Mutation::LastLineUnended) text.resize(text.size() - 2);
    EXPECT_TRUE(qz::WriteFileAtomic(in / "m.csv", qz::ToCp932(text)));
    h.Tick();
    h.Tick();
    HandedOver out;
    for (const std::string& line : h.AllLines()) Read(line, out);
    std::sort(out.lines.begin(), out.lines.end());
    for (const std::string& l : h.pane) out.log += l + "\n";
    return out;
}

} // namespace

HandedOver RunOstrel(const Fixture& f, Mutation m)
{
    bool changed = false;
    const std::vector<std::string> records = Mutate(f, m, changed);
    if (f.wire == Wire::Folder) return RunFolder(f, records, m);
    if (f.wire == Wire::Chunks) {
        std::vector<shell::seam::Chunk> wire;
        std::int64_t t = 100;
        for (const std::string& r : records) {
            wire.push_back({t, qz::ToCp932(r)});
            t += f.gapMs;
        }
        HandedOver out;
        Read(shell::seam::RunReceiveAndParse(f.code.c_str(), f.delimiter, wire, out.log), out);
        std::sort(out.lines.begin(), out.lines.end());
        return out;
    }
    // ENQ, the frames one gap apart (the first once the slowest receiver answered the ENQ), EOT.
    std::vector<shell::seam::Chunk> wire{{100, "\x05"}};
    std::int64_t t = std::max<std::int64_t>(100, 2100 - f.gapMs);
    int n = 1;
    for (const std::string& r : records) {
        wire.push_back({t += f.gapMs, shell::seam::WithChecksum("\x02" + std::to_string(n) + qz::ToCp932(r) + "\r\x03")});
        n = (n + 1) % 8;
    }
    wire.push_back({t + f.gapMs, "\x04"});
    if (m == Mutation::TwoFramesInOneRead) {
        wire[1].bytes += wire[2].bytes;
        wire.erase(wire.begin() + 2);
    }
    HandedOver out;
    const std::string text = shell::seam::RunReceiveAndParse(f.code.c_str(), f.delimiter, wire, out.log);
    Read(text, out);
    std::sort(out.lines.begin(), out.lines.end());
    return out;
}

} // namespace qz::table
