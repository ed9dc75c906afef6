#include "capture/common/ProcessNames.h"

#include <gtest/gtest.h>

#include "capture/common/HandOverNote.h"
#include "capture/common/ResultFile.h"
#include "CaptureFixture.h"

namespace qz::capture {
namespace {

using test::CaptureFixture;

// Every kind of name a process keeps for itself: slot 1 and slot 3 of one code, and a process
// run without a slot.
struct NameRow {
    Kept kind;
    const char* name;     // as the code alone gives it (for a result file or note: what follows the prefix)
    const char* slot1;
    const char* slot3;
    const char* noSlot;
};

const NameRow kNames[] = {
    {Kept::BlockFolder, "c700", "c700_1", "c700_3", "c700"},
    {Kept::BlockFolder, "c2680-{s}", "c2680-1", "c2680-3", "c2680-"},
    {Kept::WorkFile, "WkData9010.txt", "WkData9010_1.txt", "WkData9010_3.txt", "WkData9010.txt"},
    {Kept::WorkFile, "WkData9010-2.txt", "WkData9010-2_1.txt", "WkData9010-2_3.txt", "WkData9010-2.txt"},
    {Kept::RawCopy, "0490-20261215140533_0001.txt", "0490-01-20261215140533_0001.txt",
     "0490-03-20261215140533_0001.txt", "0490-20261215140533_0001.txt"},
    // The result files and the hand-over notes keep their slot field when it is empty: the start
    // sweep of a process without a slot takes "0490--" and never another slot's "0490-1-".
    {Kept::ResultFile, "2026121514053300001~QZB.csv", "0490-1-2026121514053300001~QZB.csv",
     "0490-3-2026121514053300001~QZB.csv", "0490--2026121514053300001~QZB.csv"},
    {Kept::ResultFile, "", "0490-1-", "0490-3-", "0490--"},
    {Kept::HandOverNote, "00ab.handover", "~0490-1-00ab.handover", "~0490-3-00ab.handover",
     "~0490--00ab.handover"},
};

TEST(ProcessNames, EveryKindTakesTheSlot) {
    CaptureContext ctx;
    ctx.mcd = "0490";
    for (const NameRow& row : kNames) {
        SCOPED_TRACE(row.name);
        ctx.slot = "1";
        const std::string one = ProcessName(ctx, row.kind, row.name);
        ctx.slot = "3";
        const std::string three = ProcessName(ctx, row.kind, row.name);
        ctx.slot.clear();
        EXPECT_EQ(one, row.slot1);
        EXPECT_EQ(three, row.slot3);
        EXPECT_NE(one, three);
        EXPECT_EQ(ProcessName(ctx, row.kind, row.name), row.noSlot);
    }
}

TEST(ProcessNames, SlotIsReducedToSafeCharacters) {
    CaptureContext ctx;
    ctx.mcd = "0490";
    ctx.slot = "../2";
    for (const NameRow& row : kNames)
        EXPECT_EQ(ProcessName(ctx, row.kind, row.name).find('/'), std::string::npos) << row.name;
}

// Each slot sets its inputs aside in a folder of its own, named as its block folders are.
TEST(ProcessNames, EverySlotSetsAsideInItsOwnFolder) {
    CaptureContext ctx;
    ctx.mcd = "490";
    ctx.baseFolder = "/data";
    const struct {
        const char* slot;
        const char* folder;
    } rows[] = {{"1", "/data/Quarantine/0490_1"}, {"10", "/data/Quarantine/0490_10"}, {"", "/data/Quarantine/0490"}};
    for (const auto& row : rows) {
        ctx.slot = row.slot;
        EXPECT_EQ(QuarantineFolder(ctx).string(), row.folder) << row.slot;
    }
    ctx.slot = "../2";
    EXPECT_EQ(QuarantineFolder(ctx).parent_path().string(), "/data/Quarantine");
}

// The result files and the notes are named through it, so that the start sweep's look for this
// process's files finds what the process wrote, and only that.
TEST(ProcessNames, ResultFilesAndNotesCarryTheProcessPrefix) {
    CaptureFixture f;
    f.ctx.slot = "3";
    const std::string work = ResultFileName(f.ctx, f.ctx.jyusinWKPath).path.filename().string();
    EXPECT_EQ(work.rfind("0490-3-", 0), 0u) << work;
    EXPECT_EQ(work.rfind(ProcessName(f.ctx, Kept::ResultFile, ""), 0), 0u) << work;
    const std::string note = HandOverNotePath(f.ctx, f.base() / "in" / "a.csv").filename().string();
    EXPECT_EQ(note.rfind("~0490-3-", 0), 0u) << note;
    EXPECT_EQ(note.size(), std::string("~0490-3-").size() + 16 + std::string(".handover").size()) << note;
    EXPECT_EQ(note.rfind(ProcessName(f.ctx, Kept::HandOverNote, ""), 0), 0u) << note;
}

} // namespace
} // namespace qz::capture
