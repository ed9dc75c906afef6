// The mutants of a member's reception and the roads they take.
#include "tests/table/MemberTable.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "capture/common/StartTables.h"
#include "capture/recovery/WorkFolderRecovery.h"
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

} // namespace

std::vector<std::string> Concat(std::initializer_list<const std::vector<std::string>*> parts)
{
    std::vector<std::string> all;
    for (const auto* p : parts) all.insert(all.end(), p->begin(), p->end());
    return all;
}

namespace {

// The segments of an HL7 frame.
std::string Mllp(const std::vector<std::string>& segments)
{
    std::string t = "\x0b";
    for (const std::string& s : segments) t += s + "\r";
    return t + "\x1c\r";
}

// Where the reception is cut in two: in its middle, or where the middle falls between two arrivals
// (two measurements of one length), in the middle of the arrival that begins there, so that the cut
// always falls inside an arrival.
std::size_t CutPoint(const std::vector<std::string>& arrivals)
{
    std::size_t total = 0;
    for (const std::string& a : arrivals) total += a.size();
    const std::size_t middle = total / 2;
    std::size_t start = 0, before = 0;  // where the arrival begins, and the size of the one before it
    for (const std::string& a : arrivals) {
        if (start == middle && middle > 0) return a.size() >= before ? start + a.size() / 2 : start - (before + 1) / 2;
        if (start + a.size() > middle) return middle;
        start += a.size();
        before = a.size();
    }
    return middle;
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
        } else if (m == Mutation::ControlAmongPatients || m == Mutation::PatientlessAmongPatients ||
                   m == Mutation::OwnDates) {
            bool changed = false;
            std::vector<std::string> block;
            for (const auto& message : Messages(f, m, changed)) block.insert(block.end(), message.begin(), message.end());
            out.push_back(Mllp(block));
        } else {
            out.push_back(Mllp(records));
        }
        break;
    case Wire::Serial:
    case Wire::Chunks:
    case Wire::AckedBlocks:
    case Wire::Folder:
    case Wire::Blocks:
    case Wire::FrameLoop:
        break;
    }
    if (m == Mutation::SplitInTwo || m == Mutation::JoinedThreeToARead) {
        std::vector<std::string> cut;
        if (m == Mutation::SplitInTwo) {
            std::string all;
            for (const std::string& a : out) all += a;
            const std::size_t at = CutPoint(out);
            cut = {all.substr(0, at), all.substr(at)};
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
    case Mutation::ControlAmongPatients:
    case Mutation::PatientlessAmongPatients:
    case Mutation::OwnDates: {
        std::vector<std::vector<std::string>> messages = Messages(f, m, changed);
        std::vector<std::string> all;
        for (const auto& message : messages) all.insert(all.end(), message.begin(), message.end());
        return all;
    }
    default:
        break;
    }
    return Concat({&f.head, &f.first, &second, &f.tail});
}

std::vector<std::vector<std::string>> Messages(const Fixture& f, Mutation m, bool& changed)
{
    changed = true;
    const std::vector<std::string> first = Concat({&f.head, &f.first, &f.tail});
    const std::vector<std::string> second = Concat({&f.head, &f.second, &f.tail});
    switch (m) {
    case Mutation::ControlAmongPatients:
        changed = !f.control.empty();
        return {first, f.control, second};
    case Mutation::PatientlessAmongPatients: {
        std::vector<std::string> without = f.second;
        changed = std::erase_if(without, IsPatient) > 0;
        return {first, Concat({&f.head, &without, &f.tail})};
    }
    case Mutation::OwnDates: {
        // The later message's header dated as its own sample, where the header carries a date.
        std::vector<std::string> head = f.head;
        const std::string date = f.secondLines.empty() ? std::string() : qz::Split(f.secondLines.front(), ':')[2];
        for (std::string& r : head) {
            std::vector<std::string> fields = qz::Split(r, '|');
            for (std::string& field : fields)
                if (IsDateTime(field) && !date.empty() && field.compare(0, 8, date) != 0) {
                    field.replace(0, 8, date);
                    changed = true;
                }
            r = Join(fields, '|');
        }
        return {first, Concat({&head, &f.second, &f.tail})};
    }
    default:
        return {Mutate(f, m, changed)};
    }
}

std::string Summary(const std::string& line, const std::string& first)
{
    if (line.empty() || line.rfind("ERROR:", 0) == 0) return {};
    const std::vector<std::string> f = qz::Split(line, ','), head = qz::Split(first, ',');
    if (f.size() < 14 || head.size() < 14) return "?" + line;
    return head[3] + ":" + f[6] + ":" + head[0] + ":" + f[1] + ":" + f[13];
}

void ReadFile(const std::vector<std::string>& lines, HandedOver& out)
{
    std::string first;
    for (const std::string& line : lines) {
        if (line.rfind("ERROR:", 0) == 0) {
            ++out.errors;
            continue;
        }
        if (line.empty()) continue;
        if (first.empty()) first = line;
        if (const std::string s = Summary(line, first); !s.empty()) out.lines.push_back(s);
    }
}

void ReadFile(const std::string& text, HandedOver& out)
{
    std::vector<std::string> lines;
    for (std::size_t from = 0; from < text.size();) {
        std::size_t end = text.find("\r\n", from);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(from, end - from));
        from = end + 2;
    }
    ReadFile(lines, out);
}

bool Carries(Wire w, Mutation m)
{
    const bool records = w != Wire::Chunks && w != Wire::AckedBlocks && w != Wire::Raw &&
                         w != Wire::FrameLoop;  // the pieces are records
    const bool link = w == Wire::E1381 || w == Wire::StxLines || w == Wire::CrText || w == Wire::Mllp ||
                      w == Wire::CrLfText || w == Wire::Raw;
    // The quiet-time text members answer nothing: nothing they were told is kept.
    const bool acknowledges = w == Wire::E1381 || w == Wire::StxLines || w == Wire::Mllp || w == Wire::Raw ||
                              w == Wire::Serial || w == Wire::Blocks;
    switch (m) {
    case Mutation::AsSent:
    case Mutation::Listed:
    case Mutation::PassedOver:
        return true;
    case Mutation::LaterWithoutDate:
    case Mutation::LaterWithEmptyDate:
    case Mutation::LaterWithoutOrder:
    case Mutation::LaterWithoutPatient:
        return records;
    case Mutation::PlainLines:
        return records && w != Wire::Folder && w != Wire::Blocks && w != Wire::CrText && w != Wire::CrLfText;
    case Mutation::SplitInTwo:
        return link || w == Wire::Serial || w == Wire::Chunks || w == Wire::AckedBlocks || w == Wire::FrameLoop;
    case Mutation::JoinedThreeToARead:
        // An E1381 sender on the port waits for each answer: its frames never come three to a read;
        // an HL7 frame is one arrival already.
        return (link && w != Wire::Mllp) || w == Wire::Chunks;
    case Mutation::TwoMessagesInOneBlock:
    case Mutation::BatchInOneBlock:
        return w == Wire::Mllp;
    case Mutation::ControlAmongPatients:
    case Mutation::PatientlessAmongPatients:
    case Mutation::OwnDates:
        // An E1381 transmission, on a link or on the port, carries several messages between its
        // ENQ and its EOT.
        return w == Wire::Mllp || w == Wire::E1381 || w == Wire::StxLines || w == Wire::CrLfText ||
               w == Wire::Serial || w == Wire::Blocks;
    case Mutation::LastLineUnended:
        return w == Wire::Folder;
    case Mutation::TwoFramesInOneRead:
        return w == Wire::Serial;
    case Mutation::StopAfterAnswer:
    case Mutation::DropAfterAnswer:
        // A block sender is told each block was kept as it comes (one that is answered nothing
        // there has nothing to lose, and the road says so).
        return acknowledges || w == Wire::AckedBlocks;
    case Mutation::ResentAfterLostAnswer:
    case Mutation::PauseBeforeEnd:
        return acknowledges;
    case Mutation::HelloMidExchange:
        // MLLP has no hello: each framed message is an exchange of its own, answered alone.
        return acknowledges && w != Wire::Mllp;
    case Mutation::KillAfterAnswer:
    // A block sender that waits for each answer is told the first sample's blocks were kept (a
    // member that answers nothing there gives no answer to kill it after, and the road says so).
    case Mutation::KillBeforeEnd:
        return acknowledges || w == Wire::AckedBlocks || w == Wire::FrameLoop;
    case Mutation::HonestTwin:
        return true;
    }
    return false;
}

const std::vector<Mutation>& DerivedMutants()
{
    static const std::vector<Mutation> derived{
        Mutation::SplitInTwo,      Mutation::JoinedThreeToARead,    Mutation::StopAfterAnswer,
        Mutation::DropAfterAnswer, Mutation::ResentAfterLostAnswer, Mutation::PauseBeforeEnd,
        Mutation::HelloMidExchange, Mutation::OwnDates, Mutation::ControlAmongPatients,
        Mutation::PatientlessAmongPatients, Mutation::KillAfterAnswer, Mutation::KillBeforeEnd,
        Mutation::HonestTwin,
    };
    return derived;
}

const std::vector<Mutation>& DerivedRecordMutants()
{
    static const std::vector<Mutation> derived{
        Mutation::TwoMessagesInOneBlock, Mutation::BatchInOneBlock,    Mutation::LastLineUnended,
        Mutation::TwoFramesInOneRead,    Mutation::PassedOver,         Mutation::LaterWithoutDate,
        Mutation::LaterWithEmptyDate,    Mutation::LaterWithoutOrder,  Mutation::LaterWithoutPatient,
    };
    // The records as plain lines are a mutant only of the members whose reading takes any chunk
    // for a record (the others keep unframed bytes raw): each of those names it in a row.
    return derived;
}

bool SettledByRule(Mutation m)
{
    return m == Mutation::TwoMessagesInOneBlock || m == Mutation::BatchInOneBlock || m == Mutation::LastLineUnended ||
           m == Mutation::TwoFramesInOneRead || m == Mutation::PassedOver;
}

const std::vector<Awaiting>& AwaitingMend()
{
    // Every row holds: a row that fails against a member's code waits here for its mend, with what
    // it loses, until the mend takes it off.
    static const std::vector<Awaiting> kAwaitingMend{
        // The batch loop answers each data frame as it comes but holds the batch in memory until
        // the frame that closes it: a kill after the first frame's answer loses that frame's sample.
        {"Ostrel2", {"2140", "2990"}, {Mutation::KillAfterAnswer}, "the batch loop's keep at each answer"},
        // The start hands over the sample answered before the kill, but the analyser's whole
        // transmission again after it is stored as another measurement ("cannot tell"), though
        // the transmission was cut: the first sample goes over twice.
        {"Ostrel", {"2870", "3070"}, {Mutation::KillAfterAnswer}, "the line receiver's resend after a cut"},
    };
    return kAwaitingMend;
}

void TakeRowsOf(Family& family, const std::string& code, const std::string& as)
{
    for (std::size_t i = 0, n = family.fixtures.size(); i < n; ++i)
        if (family.fixtures[i].code == code) {
            family.fixtures.push_back(family.fixtures[i]);
            family.fixtures.back().code = as;
        }
    for (std::size_t i = 0, n = family.rows.size(); i < n; ++i)
        if (family.rows[i].code == code) {
            family.rows.push_back(family.rows[i]);
            family.rows.back().code = as;
        }
}

bool CutsAfterFirst(Mutation m)
{
    return m == Mutation::StopAfterAnswer || m == Mutation::DropAfterAnswer || m == Mutation::PauseBeforeEnd;
}

bool IsDelivery(Mutation m)
{
    return CutsAfterFirst(m) || Kills(m) || m == Mutation::ResentAfterLostAnswer || m == Mutation::HelloMidExchange ||
           m == Mutation::HonestTwin;
}

bool Kills(Mutation m) { return m == Mutation::KillAfterAnswer || m == Mutation::KillBeforeEnd; }

std::vector<std::string> Recontrolled(std::vector<std::string> head)
{
    // A second message of an HL7 sender carries its own control ID (MSH-10); the same ID again is
    // the sender's resend.
    for (std::string& r : head)
        if (r.rfind("MSH|", 0) == 0) {
            std::vector<std::string> fields = qz::Split(r, '|');
            if (fields.size() > 9 && !fields[9].empty()) fields[9] += "2";
            r = Join(fields, '|');
        }
    return head;
}

std::vector<std::string> Twin(const Fixture& f)
{
    const std::vector<std::string> head = Recontrolled(f.head);
    return Concat({&head, &f.first, &f.second, &f.tail});
}

void NextStart(const capture::CaptureContext& ctx)
{
    // What every program runs at its start before anything new is received.
    capture::RecoverWorkFolder(ctx);
}

namespace {

// The arrivals up to the first sample's last answer: the head and the first sample, the
// transmission not yet ended where its end is a unit of its own.
std::vector<std::string> AnsweredPart(const Fixture& f)
{
    std::vector<std::string> out = Arrivals(f, Concat({&f.head, &f.first}), Mutation::AsSent);
    if (f.wire == Wire::E1381 && !out.empty()) out.pop_back();
    return out;
}

// The connection ends: the link is told where it can be, else it sees the time run out, as the
// server tells it today.
template <class L>
void EndConnection(L& link, capture3::LinkOutput& out)
{
    if constexpr (requires { link.End(out); })
        link.End(out);
    else
        link.Tick(INT64_MAX, out);
}

} // namespace

HandedOver RunOstrel3(const Fixture& f, Mutation m)
{
    using namespace capture3::test;
    bool unanswered = false;
    bool changed = false;
    const std::vector<std::string> records = Mutate(f, m, changed);
    LinkRig rig(f.code, nullptr);
    UseProgramParser(rig);
    auto feed = [&](const std::vector<std::string>& arrivals) {
        for (const std::string& a : arrivals) rig.Feed(qz::ToCp932(a));
    };
    // The quiet time that ends a message of the quiet-time members, and the answers' pauses.
    auto settle = [&](int seconds) {
        for (int i = 0; i < seconds; ++i) rig.Advance(1000);
    };
    auto end = [&] {
        capture3::LinkOutput out;
        EndConnection(*rig.link, out);
        rig.Take(out);
    };
    if (!IsDelivery(m)) {
        feed(Arrivals(f, records, m));
        settle(4);
    } else if (Kills(m)) {
        // The program killed right after the answer; the next start takes the same folders. What
        // the instrument sends then: an E1381 sender all of its message again where it was cut
        // before its end, an HL7 sender its next message, a conversation what it had not sent.
        const std::vector<std::string> whole = Arrivals(f, records, Mutation::AsSent);
        std::vector<std::string> answered = m == Mutation::KillAfterAnswer ? AnsweredPart(f) : whole;
        if (m == Mutation::KillBeforeEnd && f.wire == Wire::E1381) answered.pop_back();
        std::vector<std::string> next;
        if (m == Mutation::KillAfterAnswer) {
            next = whole;
            if (f.wire == Wire::Mllp || f.wire == Wire::Raw) {
                std::vector<std::string> head = f.wire == Wire::Mllp ? Recontrolled(f.head) : f.head;
                next = Arrivals(f, Concat({&head, &f.second, &f.tail}), Mutation::AsSent);
            }
        }
        rig.link.reset();
        // A member that answered nothing of what it was sent (one that answers only at the end) was
        // killed after no answer: nothing it was told is kept, and the sender sends it again.
        unanswered = !shell::seam::DiesAfter([&] {
            UseProgramParser(rig);
            feed(answered);
            rig.Advance(100);
            if (rig.replies.empty()) ::_exit(shell::seam::kNotKilledAfterAnswer);
        });
        NextStart(rig.ctx);
        UseProgramParser(rig);
        feed(next);
        settle(4);
        end();
        rig.link.reset();
        capture::RecoverWorkFolder(rig.ctx);
    } else {
        const std::vector<std::string> whole = Arrivals(f, records, Mutation::AsSent);
        switch (m) {
        case Mutation::HonestTwin:
            feed(whole);
            settle(60);
            feed(Arrivals(f, Twin(f), Mutation::AsSent));
            settle(4);
            break;
        case Mutation::StopAfterAnswer:
            feed(AnsweredPart(f));
            rig.Advance(100);
            break;
        case Mutation::DropAfterAnswer:
            feed(AnsweredPart(f));
            rig.Advance(100);
            end();
            rig.Remake();
            settle(4);
            break;
        case Mutation::PauseBeforeEnd:
            feed(AnsweredPart(f));
            settle(120);
            break;
        case Mutation::ResentAfterLostAnswer:
            // The answer to the last frame lost: an E1381 sender ends only after its 15 s, an HL7
            // sender sends the message again under its control ID.
            if (f.wire == Wire::E1381 && f.terminatorEnds) {
                // The terminator's frame ends the transmission unanswered, and an EOT behind it is
                // outside it: the answer lost is the one to the frame before, which the sender
                // repeats under its number after its 15 s before it goes on.
                const auto last = whole.end() - 2;
                feed(std::vector<std::string>(whole.begin(), last));
                settle(16);
                feed({*(last - 1)});
                feed(std::vector<std::string>(last, whole.end()));
            } else if (f.wire == Wire::E1381) {
                feed(std::vector<std::string>(whole.begin(), whole.end() - 1));
                settle(16);
                feed({whole.back()});
            } else if (f.wire == Wire::StxLines) {
                // Lines framed by their numbers: the sender repeats the last line under its number.
                feed(whole);
                settle(16);
                feed({whole.back()});
                settle(4);
                break;
            } else if (f.wire == Wire::Raw) {
                // A conversation cut before its end was answered: the connection drops, and the
                // sender begins it again on its next one.
                feed(std::vector<std::string>(whole.begin(), whole.end() - 1));
                rig.Advance(100);
                end();
                UseProgramParser(rig);
            } else {
                feed(whole);
            }
            settle(20);
            feed(whole);
            settle(4);
            break;
        default:  // a new hello: an E1381 or HL7 sender begins its message again, a conversation goes on
            feed(AnsweredPart(f));
            rig.Advance(100);
            feed(f.wire == Wire::Raw ? Arrivals(f, Concat({&f.head, &f.second, &f.tail}), Mutation::AsSent) : whole);
            settle(4);
            break;
        }
        // The program stops (its connection ends with it), and the next start takes what was kept.
        end();
        rig.link.reset();
        capture::RecoverWorkFolder(rig.ctx);
    }
    HandedOver out;
    for (const auto& file : Files(rig.ctx.jyusinDataPath)) ReadFile(ReadText(file), out);
    std::sort(out.lines.begin(), out.lines.end());
    for (const std::string& l : rig.pane) out.log += l + "\n";
    out.log += "replies: " + rig.replies + "\n";
    if (m == Mutation::ResentAfterLostAnswer) out.unanswered = rig.replies.empty();
    if (Kills(m)) out.unanswered = unanswered;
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
    auto write = [&](const std::vector<std::string>& lines, const std::string& name) {
        std::string text;
        for (const std::string& r : lines) text += r + "\r\n";
        if (m == Mutation::LastLineUnended) text.resize(text.size() - 2);
        EXPECT_TRUE(qz::WriteFileAtomic(in / name, qz::ToCp932(text)));
    };
    // The honest twin: a minute after the first was taken the instrument writes the same file again,
    // or, where the reader reads its file in place and leaves it, appends the same lines to it.
    HandedOver out;
    for (int arrival = 0; arrival < (m == Mutation::HonestTwin ? 2 : 1); ++arrival) {
        if (arrival > 0) h.Later(60);
        std::error_code error;
        if (f.filePerSample.empty() && arrival > 0 && std::filesystem::exists(in / "m.csv", error)) {
            std::string text;
            for (const std::string& r : Concat({&f.first, &f.second})) text += r + "\r\n";
            std::string bytes;
            EXPECT_TRUE(qz::ReadFileBytes(in / "m.csv", bytes));
            EXPECT_TRUE(qz::WriteFileAtomic(in / "m.csv", bytes + qz::ToCp932(text)));
        } else if (f.filePerSample.empty()) {
            write(records, "m.csv");
        } else {
            std::vector<std::string> second = m == Mutation::Listed ? f.mutant : f.second;
            write(Concat({&f.head, &f.first, &f.tail}), "a." + f.filePerSample);
            write(Concat({&f.head, &second, &f.tail}), "b." + f.filePerSample);
        }
        for (int tick = 0; tick < 2; ++tick) {
            h.Tick();
            for (const std::vector<std::string>& file : h.Files()) ReadFile(file, out);
        }
    }
    std::sort(out.lines.begin(), out.lines.end());
    for (const std::string& l : h.pane) out.log += l + "\n";
    return out;
}

// The arrivals of `wire` cut as the mutant has them: the whole in two, or three to a read; on the
// port each frame in two reads, as a sender that waits for each answer has it.
void Recut(std::vector<shell::seam::Chunk>& wire, Mutation m, std::int64_t gapMs, bool framed)
{
    if (wire.empty() || (m != Mutation::SplitInTwo && m != Mutation::JoinedThreeToARead)) return;
    std::vector<shell::seam::Chunk> cut;
    if (framed) {
        for (const auto& k : wire) {
            if (k.bytes.size() < 2) {
                cut.push_back(k);
                continue;
            }
            cut.push_back({k.atMs, k.bytes.substr(0, k.bytes.size() / 2)});
            cut.push_back({k.atMs + 10, k.bytes.substr(k.bytes.size() / 2)});
        }
    } else if (m == Mutation::SplitInTwo) {
        // The arrival that holds the cut comes in two reads, its tail right behind; the others as they
        // came (a quiet-time member's pause between two receptions stays a pause).
        std::vector<std::string> bytes;
        for (const auto& k : wire) bytes.push_back(k.bytes);
        std::size_t at = CutPoint(bytes);
        for (const auto& k : wire) {
            if (at > 0 && at < k.bytes.size()) {
                cut.push_back({k.atMs, k.bytes.substr(0, at)});
                cut.push_back({k.atMs + 10, k.bytes.substr(at)});
            } else {
                cut.push_back(k);
            }
            at = at >= k.bytes.size() ? at - k.bytes.size() : 0;
        }
    } else {
        for (std::size_t i = 0; i < wire.size(); ++i) {
            if (i % 3 == 0) cut.push_back({wire[i].atMs, {}});
            cut.back().bytes += wire[i].bytes;
        }
    }
    wire = std::move(cut);
}

// ENQ, the records' frames one gap apart (the first once the slowest receiver answered the ENQ),
// and EOT unless `ended` is false, from `t` on.
std::vector<shell::seam::Chunk> Transmission(const Fixture& f, const std::vector<std::string>& records, std::int64_t t,
                                             bool ended = true)
{
    std::vector<shell::seam::Chunk> wire{{t, "\x05"}};
    t += std::max<std::int64_t>(0, 2000 - f.gapMs);
    int n = 1;
    for (const std::string& r : records) {
        wire.push_back({t += f.gapMs, shell::seam::WithChecksum("\x02" + std::to_string(n) + qz::ToCp932(r) + "\r\x03")});
        n = (n + 1) % 8;
    }
    if (ended) wire.push_back({t + f.gapMs, "\x04"});
    return wire;
}

} // namespace

namespace {

// What Ostrel's port receives for the mutant, with the times of the stop and of the port's loss.
} // namespace

std::vector<shell::seam::Chunk> SerialWire(const Fixture& f, Mutation m, SerialRun& run)
{
    bool changed = false;
    const std::vector<std::string> records = Mutate(f, m, changed);
    std::vector<shell::seam::Chunk> wire;
    if (m == Mutation::HonestTwin) {
        // The exchange ends as it should; a minute later the same reception again.
        wire = SerialWire(f, Mutation::AsSent, run);
        const std::size_t n = wire.size();
        const std::int64_t shift = wire.back().atMs + 60000 - wire.front().atMs;
        for (std::size_t i = 0; i < n; ++i) wire.push_back({wire[i].atMs + shift, wire[i].bytes});
        return wire;
    }
    if (f.wire == Wire::Chunks || f.wire == Wire::AckedBlocks || f.wire == Wire::FrameLoop || m == Mutation::PlainLines) {
        std::int64_t t = 100;
        for (const std::string& r : records) {
            wire.push_back({t, qz::ToCp932(m == Mutation::PlainLines ? r + "\r\n" : r)});
            t += f.gapMs;
        }
        if (m == Mutation::PlainLines) wire.push_back({t, "\x04"});
        // A block that only ends the transmission is not answered: the last answer comes before it.
        auto lastAnswered = [&wire](std::size_t n) {
            const std::string& last = wire[n - 1].bytes;
            if (n > 1 && last.size() <= 6 && last.find('\x04') != std::string::npos) --n;
            return n;
        };
        if (m == Mutation::KillBeforeEnd) {
            // Killed right after the answer to the last block, before the EOT that ends it.
            wire.resize(lastAnswered(wire.size()));
            run.kill = shell::seam::KillRun{wire.back().atMs, {}};
        }
        if (m == Mutation::StopAfterAnswer || m == Mutation::DropAfterAnswer) {
            // The first sample's blocks answered, then the stop or the port's loss just before the
            // next block would have come (the sender sends it one gap after the answer).
            wire.resize(lastAnswered(f.head.size() + f.first.size()));
            (m == Mutation::StopAfterAnswer ? run.stopAt : run.loseAt) = wire.back().atMs + f.gapMs - 1;
        }
        if (m == Mutation::KillAfterAnswer) {
            // Killed right after the answer to the first sample's last block. What the sender sent on
            // went to the dead program; at the next start it begins its exchange again (its head) and
            // sends what it was not told was kept: the later sample, or all of it where it resends whole.
            run.kill = shell::seam::KillRun{wire[lastAnswered(f.head.size() + f.first.size()) - 1].atMs, {}};
            const std::vector<std::string> rest = f.resendsWhole ? records : Concat({&f.head, &f.second, &f.tail});
            std::int64_t at = 100;
            for (const std::string& r : rest) {
                run.kill->afterRestart.push_back({at, qz::ToCp932(r)});
                at += f.gapMs;
            }
        }
    } else if (Kills(m)) {
        // Killed right after the answer to the last frame sent: after the first sample, or after
        // every frame before the EOT. After its time-out the instrument sends the whole message
        // again where it was not told all of it was kept.
        const std::vector<std::string> part = Concat({&f.head, &f.first});
        wire = Transmission(f, m == Mutation::KillAfterAnswer ? part : records, 100, false);
        run.kill = shell::seam::KillRun{wire.back().atMs, {}};
        if (m == Mutation::KillAfterAnswer) run.kill->afterRestart = Transmission(f, records, 100);
    } else if (!IsDelivery(m)) {
        wire = Transmission(f, records, 100);
        if (m == Mutation::TwoFramesInOneRead) {
            wire[1].bytes += wire[2].bytes;
            wire.erase(wire.begin() + 2);
        }
    } else {
        const std::vector<std::string> part = Concat({&f.head, &f.first});
        wire = Transmission(f, m == Mutation::ResentAfterLostAnswer ? records : part, 100,
                            m == Mutation::ResentAfterLostAnswer);
        const std::int64_t last = wire.back().atMs;
        if (m == Mutation::StopAfterAnswer) run.stopAt = last + 500;
        if (m == Mutation::DropAfterAnswer) run.loseAt = last + 500;
        // The instrument got no answer to its last frame: after its 15 s it ends with EOT and
        // sends the whole message again.
        if (m == Mutation::ResentAfterLostAnswer) {
            wire.back().atMs = last + 15000;
            for (const auto& k : Transmission(f, records, last + 16000)) wire.push_back(k);
        }
        if (m == Mutation::HelloMidExchange)
            for (const auto& k : Transmission(f, records, last + f.gapMs)) wire.push_back(k);
    }
    Recut(wire, m, f.gapMs,
          (f.wire == Wire::Serial && m != Mutation::PlainLines) || f.wire == Wire::AckedBlocks || f.wire == Wire::FrameLoop);
    return wire;
}

HandedOver RunOstrel(const Fixture& f, Mutation m)
{
    if (f.wire == Wire::Folder) {
        bool changed = false;
        return RunFolder(f, Mutate(f, m, changed), m);
    }
    SerialRun run;
    const std::vector<shell::seam::Chunk> wire = SerialWire(f, m, run);
    HandedOver out;
    std::vector<std::string> files;
    std::string written;
    shell::seam::RunReceiveAndParse(f.code.c_str(), f.delimiter, wire, out.log, "0", nullptr, run.stopAt, {},
                                    run.loseAt, "0", nullptr, &files, IsDelivery(m), f.patientId.c_str(),
                                    run.kill ? &*run.kill : nullptr, &written);
    const bool cut = f.wire == Wire::AckedBlocks && CutsAfterFirst(m);
    out.unanswered = (run.kill && !run.kill->answered) ||
                     ((m == Mutation::ResentAfterLostAnswer || cut) && written.empty());
    for (const std::string& file : files) ReadFile(file, out);
    std::sort(out.lines.begin(), out.lines.end());
    return out;
}

std::vector<std::string> Fed(const Fixture& f, Mutation m)
{
    bool changed = false;
    std::vector<std::string> records = Mutate(f, m, changed);
    switch (f.wire) {
    case Wire::Serial:
    case Wire::Chunks:
    case Wire::AckedBlocks:
    case Wire::FrameLoop: {
        SerialRun run;
        std::vector<std::string> out;
        for (const auto& k : SerialWire(f, m, run)) out.push_back(std::to_string(k.atMs) + ":" + k.bytes);
        return out;
    }
    case Wire::Folder:
        if (m == Mutation::LastLineUnended) records.emplace_back("(unended)");
        if (!f.filePerSample.empty() && m == Mutation::Listed) records = f.mutant;
        return records;
    case Wire::Blocks:
        return records;
    default:
        return Arrivals(f, records, m);
    }
}

} // namespace qz::table
