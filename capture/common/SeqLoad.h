#pragma once
// The column order of the outside-laboratory files (QZ_SEQ.DAT in the data folder).
//
// Usage (codes 9017/9018, at start):
//   SeqPositions seq = SeqLoad(ctx);        // ends the program (ErrEnd) on a non-numeric position
//   int col = seq.pos[SeqField::KensaDt];   // column (from 1) of the value; 0 = not in the file
#include <array>

#include "capture/common/CaptureContext.h"
#include "capture/common/SettingsTable.h"

namespace qz::capture {

namespace SeqField {
enum : int {
    KensaYmd = 0,   // 検査日
    KanjyaId,       // カルテID
    ShimeiKana,     // 氏名カナ
    Sex,            // 性別
    KensaCd,        // 検査コード
    KensaName,      // 検査名
    IjyoFlg,        // 異常値情報
    KijyunFrom,     // 正常値下限
    KijyunTo,       // 正常値上限
    Option,         // 透析前後
    KensaDt,        // 検査値
    Tani,           // 単位
    Kaisya,         // 会社名
    OrderNo,        // オーダ番号
    KensaTime,      // 検査時間
    Count
};
}

// The recognised names in field order; their built-in positions are 1 to 15.
extern const std::array<const char*, SeqField::Count> kSeqNames;

struct SeqPositions {
    std::array<int, SeqField::Count> pos{};  // 0 until the file sets a name
    SettingsTable table;                     // the rows as read (name, position), at most 100
    int Count() const { return table.Count(); }
};

// Reads QZ_SEQ.DAT from ctx.baseFolder, writing the built-in file first when it is missing.
// A non-numeric position of a recognised name logs "ERROR:SEQデータの順番が数字でない " and ends
// the program through ErrEnd (throws ProgramEnd). A position that does not fit 16 bits is ignored.
SeqPositions SeqLoad(const CaptureContext& ctx);

} // namespace qz::capture
