// The routines of the ETX/ETB frame, ENQ-started and quiet-line families as rows of constants.
#include "capture/receive/BlockReceiver.h"

namespace qz::receive {
namespace {

constexpr unsigned kFTL = kEndFirstEot | kEndThirdEot | kEndLastEot;
constexpr std::string_view kLead1 = "受信データ出力1(Write) -- ";
constexpr std::string_view kLead2 = "受信データ出力2(Write) -- ";

// ETX/ETB frame receivers: the first non-empty record opens the message.
constexpr BlockRow Frame(std::string_view routine, std::string_view codes, std::string_view startDelim)
{
    BlockRow r;
    r.routine = routine;
    r.codes = codes;
    r.startDelimiter = startDelim;
    r.frameDelimiter = startDelim;
    return r;
}
// The later members: ACK only after block 0, 100 ms pauses.
constexpr BlockRow QuickFrame(std::string_view routine, std::string_view codes, std::string_view startDelim,
                              bool lastAck)
{
    BlockRow r;
    r.routine = routine;
    r.codes = codes;
    r.startDelimiter = startDelim;
    r.firstPurge = false;
    r.firstAckPause = -1;
    r.ackPause = 100;
    r.lastAck = lastAck;
    r.markerLater = " ";
    r.firstPause = 100;
    r.settleLater = 1;
    return r;
}
// ENQ-started receivers.
constexpr BlockRow Enq(std::string_view routine, std::string_view codes, std::string_view enqDelim,
                       std::string_view frameDelim, int pause, unsigned ends, int enqPause)
{
    BlockRow r;
    r.firstPause = enqPause;
    r.routine = routine;
    r.codes = codes;
    r.start = StartOn::Enq;
    r.startDelimiter = enqDelim;
    r.frameDelimiter = frameDelim;
    r.firstAckPause = pause;
    r.ackPause = pause;
    r.ends = ends;
    return r;
}
// Quiet-line receivers: lines until the line stays quiet.
constexpr BlockRow Quiet(std::string_view routine, std::string_view codes, std::string_view delim, bool everyPass,
                         int idleFirst, int idleLater, int passPause)
{
    BlockRow r;
    r.routine = routine;
    r.codes = codes;
    r.startDelimiter = delim;
    r.frameDelimiter = everyPass ? delim : std::string_view();
    r.delimiterEveryPass = everyPass;
    r.firstPurge = false;
    r.firstAckPause = -1;
    r.ackFirst = false;
    r.ackPause = passPause;
    r.gate = AckGate::Never;
    r.ackEmpty = false;
    r.pauseEmpty = true;  // every pass ends with its pause, also one that read an empty line
    r.ends = kEndNone;
    r.idleFirst = idleFirst;
    r.idleLater = idleLater;
    // Unarmed after block 0: the instrument may take as long as it needs before its second line.
    r.firstGapOpen = idleFirst == 0 && idleLater > 0;
    r.firstPause = 100;
    r.settleLater = 1;
    return r;
}

template <typename F>
constexpr BlockRow With(BlockRow r, F f)
{
    f(r);
    return r;
}

// E1381 frames whose record keeps an LF that stood inside its text: the port's record read drops
// it, and "00" LF "123" would go over as patient 123 where the reading refuses it.
constexpr void FramedRecords(BlockRow& r)
{
    r.checkFrames = true;
    r.framedLineFeeds = true;
}

const BlockRow kRows[] = {
    // ETX/ETB frame receivers.
    With(Frame("Jyusin1240", "1240", "ETX"), FramedRecords),
    With(Frame("Jyusin2320", "2320", "ETX"), FramedRecords),
    With(Frame("Jyusin2350", "2350", "CRLF"), FramedRecords),
    With(Frame("Jyusin1160", "1160 1480", "CRLF"),
         [](BlockRow& r) {
             r.folder = r.prefix = "c1160";
             FramedRecords(r);
         }),
    With(Frame("Jyusin1210", "1210", ""),
         [](BlockRow& r) {
             r.frameDelimiter = "ETX";
             r.firstAckPause = 100;
             r.ackPause = 100;
             r.gate = AckGate::Tusin2;
             r.ends |= kEndComDot;
             r.marker0 = r.markerLater = " ";
             r.checkFrames = true;
         }),
    With(QuickFrame("Jyusin1370", "1370", "", false), FramedRecords),
    // One result record a frame: each frame answered is a sample of its own at a cut.
    With(QuickFrame("Jyusin1380", "1380", "ETB", true),
         [](BlockRow& r) {
             r.checkFrames = true;
             r.samplePerFrame = true;
         }),
    With(QuickFrame("Jyusin1440", "1440", "ETB", true), FramedRecords),
    With(QuickFrame("Jyusin1530", "1530", "ETB", true), FramedRecords),
    With(QuickFrame("Jyusin1540", "1540 1541", "ETB", true),
         [](BlockRow& r) {
             r.folder = "c{c}_{s}";
             FramedRecords(r);
         }),
    // A frame may hold several result lines, each read on its own.
    With(QuickFrame("Jyusin1580", "1580 1690", "ETX", false),
         [](BlockRow& r) {
             r.innerLineEnds = true;
             r.checkFrames = true;
             r.samplePerFrame = true;
         }),
    With(QuickFrame("Jyusin1730", "1730", "ETX", false), FramedRecords),
    // The urine strip and fecal blood analysers' frames hold their text right behind the STX, with
    // no frame number and no checksum: they are taken as they come, never NAKed for a check they do
    // not carry. 2060 sends one sample per line, several lines to a frame.
    With(QuickFrame("Jyusin1840", "1840 2040 2060", "ETX", false),
         [](BlockRow& r) {
             r.innerLineEnds = true;
             r.checkFrames = true;
             r.unnumberedFrames = true;
             r.samplePerFrame = true;
         }),

    // ENQ-started receivers.
    With(Enq("Jyusin0860", "0860", "ETX", "ETX", 500, kEndFirstEot | kEndLastEot, 1000), FramedRecords),
    With(Enq("Jyusin0320", "0320", "", "CRLF", 500, kFTL, 1000),
         [](BlockRow& r) {
             r.enqFollowUp = true;
             r.checkFrames = true;
         }),
    With(Enq("Jyusin0410", "0410 0550", "", "CRLF", 500, kEndFirstEot, 1000),
         [](BlockRow& r) {
             r.folder = "c410_{s}";
             r.prefix = "c410";
             r.dropEarlyEot = true;
             FramedRecords(r);
         }),
    With(Enq("Jyusin1090", "1090", "", "ETX", 100, kEndNone, 100),
         [](BlockRow& r) {
             r.idleLater = 10000;
             r.eotContinues = true;
             FramedRecords(r);
         }),
    With(Enq("Jyusin1220", "1220 1280 3040", "ETX", "ETX", 100, kFTL, 1000),
         [](BlockRow& r) {
             r.marker0 = r.markerLater = " ";
             r.rawSave = true;
             FramedRecords(r);
         }),
    With(Enq("Jyusin1960", "1960", "", "ETX", 100, kFTL, 100),
         [](BlockRow& r) {
             r.lastAck = true;
             FramedRecords(r);
         }),
    With(Enq("Jyusin2000", "2000", "CRLF", "CRLF", 100, kFTL, 100), FramedRecords),
    With(Enq("Jyusin2030", "2030", "", "ETX", 100, kFTL, 1000),
         [](BlockRow& r) {
             r.settleFirst = 10;
             r.marker0 = r.markerLater = " ";
             r.lastAck = true;
             r.logNonEnq = true;
             FramedRecords(r);
         }),
    // The one ENQ-started row without the frame check: its reader takes SF-5510 records as lines,
    // with or without a frame prefix, and nothing gives them a checksum to check.
    With(Enq("Jyusin2410", "2410", "CRLF", "CRLF", 100, kEndNone, 100),
         [](BlockRow& r) {
             r.settleLater = 10;
             r.delimiterEveryPass = true;
             r.firstPurge = false;
             r.firstAckPause = -1;
             r.idleLater = 3000;
             r.lead0 = kLead1;
             r.leadLater = kLead2;
         }),
    With(Enq("Jyusin2460", "2460", "", "CRLF", 100, kEndFirstEot, 1000),
         [](BlockRow& r) {
             r.firstBlock = 1;
             r.marker0 = r.markerLater = " ";
             FramedRecords(r);
         }),
    With(Enq("Jyusin2510", "2510", "CRLF", "CRLF", 500, kFTL, 1000), FramedRecords),
    // One test result a frame.
    With(Enq("Jyusin2570", "2570", "ETX", "ETX", 500, kFTL, 1000),
         [](BlockRow& r) {
             r.lastAck = true;
             r.checkFrames = true;
             r.samplePerFrame = true;
         }),
    With(Enq("Jyusin2580", "2580 2590 2850", "CRLF", "CRLF", 500, kFTL, 1000),
         [](BlockRow& r) {
             r.ackPause = 100;
             r.ackEmpty = false;
             r.folder = "c{c}_{s}";
             r.checkFrames = true;
         }),

    // Code 1620: ETB records; an EOT followed by ENQ opens the next transmission in the same reception.
    With(QuickFrame("Jyusin1620", "1620", "ETB", true),
         [](BlockRow& r) {
             r.enqFollowUp = true;
             r.folder = "c{c}_{s}";
             FramedRecords(r);
         }),

    // Quiet-line receivers.
    // A frame may hold several records, a line each.
    With(Quiet("Jyusin1070", "1070", "ETX", false, 5000, 5000, 1),
         [](BlockRow& r) {
             r.innerLineEnds = true;
             r.ackFirst = true;
             r.gate = AckGate::Always;
             r.ackEmpty = true;
         }),
    Quiet("Jyusin1350", "1350", "ETX", false, 5000, 5000, 1),
    With(Quiet("Jyusin1560", "1560", "", false, 5000, 20000, 100), [](BlockRow& r) { r.markerLater = " "; }),
    With(Quiet("Jyusin1800", "1800 1930", "", false, 5000, 5000, 100), [](BlockRow& r) { r.markerLater = " "; }),
    With(Quiet("Jyusin1980", "1980", "CRLF", false, 15000, 15000, 100),
         [](BlockRow& r) {
             r.idleFromInterval = true;
             r.marker0 = "";
             r.markerLater = " ";
         }),
    With(Quiet("Jyusin2400", "2400", "ETX", false, 5000, 5000, 100), [](BlockRow& r) { r.markerLater = " "; }),
    With(Quiet("Jyusin1890", "1890 2080", "LF", true, 0, 3000, 1), [](BlockRow& r) { r.storeEmpty = true; }),
    // Each text answered once stored; the sample text's values hold for the result texts after it,
    // so the texts answered before a cut are read together as the reception.
    With(Quiet("Jyusin1900", "1900", "ETX", true, 0, 3000, 1),
         [](BlockRow& r) {
             r.ackFirst = true;
             r.gate = AckGate::StoredOnly;
             r.samplePerFrame = true;
         }),
    With(Quiet("Jyusin1920", "1920", "CRLF", true, 0, 3000, 1), [](BlockRow& r) { r.firstBlock = 1; }),
    Quiet("Jyusin1780", "1780", "CRLF", true, 0, 3000, 1),
    With(Quiet("Jyusin2430", "2430", "CRLF", true, 0, 1200, 1), [](BlockRow& r) { r.idleEndAck = true; }),
    With(Quiet("Jyusin2500", "2500", "ETX", true, 0, 3000, 1), FramedRecords),
    With(Quiet("Jyusin2680", "2680", "LF", true, 0, 3000, 100),
         [](BlockRow& r) {
             r.settleLater = 10;
             r.folder = "c{c}-{s}";
             r.lead0 = kLead1;
             r.leadLater = kLead2;
         }),
    With(Quiet("Jyusin2440", "2440", "CRLF", true, 0, 0, 1),
         [](BlockRow& r) {
             r.ends = kEndLine;
             r.marker0 = r.markerLater = " CNT:";
         }),
};

} // namespace

std::span<const BlockRow> BlockRows()
{
    return kRows;
}

const BlockRow* FindBlockRow(std::string_view code4)
{
    for (const auto& row : kRows) {
        std::string_view codes = row.codes;
        while (!codes.empty()) {
            const auto blank = codes.find(' ');
            if (codes.substr(0, blank) == code4)
                return &row;
            codes = blank == std::string_view::npos ? std::string_view() : codes.substr(blank + 1);
        }
    }
    return nullptr;
}

} // namespace qz::receive
