#include "capture/common/SeqLoad.h"

#include <cfenv>
#include <cmath>
#include <string>
#include <vector>

#include "capture/common/CaptureLog.h"
#include "capture/common/ValueFlags.h"

namespace fs = std::filesystem;

namespace qz::capture {

const std::array<const char*, SeqField::Count> kSeqNames = {
    "検査日", "カルテID", "氏名カナ", "性別", "検査コード", "検査名", "異常値情報", "正常値下限",
    "正常値上限", "透析前後", "検査値", "単位", "会社名", "オーダ番号", "検査時間"};

namespace {

std::vector<std::string> BuiltinFile() {
    std::vector<std::string> lines{"'検査コード,順番"};
    for (int i = 0; i < SeqField::Count; ++i) lines.push_back(std::string(kSeqNames[i]) + "," + std::to_string(i + 1));
    return lines;
}

} // namespace

SeqPositions SeqLoad(const CaptureContext& ctx) {
    const fs::path path = fs::path(ctx.baseFolder) / "QZ_SEQ.DAT";
    const std::vector<std::string> builtin = BuiltinFile();
    WriteTableFileIfMissing(path, builtin);
    TableFile status = TableFile::Missing;
    SeqPositions seq;
    seq.table = LoadSettingsTable(path, TableSpec{100, 2, true}, &status);
    // Without a readable file the import still gets the built-in order.
    if (status != TableFile::Loaded) seq.table = TableFromLines(builtin, TableSpec{100, 2, true});

    for (int r = 1; r <= seq.table.Count(); ++r) {
        const std::string& name = seq.table.Cell(r, 1);
        for (int i = 0; i < SeqField::Count; ++i) {
            if (name != kSeqNames[i]) continue;
            double v = 0;
            if (!ReadsAsSettingNumber(seq.table.Cell(r, 2), &v)) {
                LogMessage(ctx, "ERROR:SEQデータの順番が数字でない ");
                ErrEnd(ctx, "");
            }
            // Whole numbers as the settings tools write them; a half goes to the even number.
            const int saved = std::fegetround();
            std::fesetround(FE_TONEAREST);
            const double rounded = std::nearbyint(v);
            std::fesetround(saved);
            if (rounded >= -32768 && rounded <= 32767) seq.pos[i] = static_cast<int>(rounded);
        }
    }
    return seq;
}

} // namespace qz::capture
