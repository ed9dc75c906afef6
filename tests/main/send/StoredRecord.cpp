#include "tests/main/send/StoredRecord.h"

namespace qz::send::test {

void AddStoredRecord(SendFixture& fx)
{
    TableRow hb = MasterRow("K2", "HB", "", "");
    hb[kijyun::Multiplier] = "1";
    fx.tables.kijyun = {MasterRow("K1", "GLU", "70", "110", "0", "血糖", "mg/dL"), hb, MasterRow("K3", "HID", "", "", "1")};
    fx.tables.henkan = {{"C4", "", "+", "陽性", "1"}};
    fx.AddPatient("123", "山田花子", "ヤマダ　ハナコ", "2");
    fx.AddHeader("00000001", "0120", "123", "20240105", "", "2");
    fx.SetHeader("00000001", "KENSAKIKINAME", "AU480");
    fx.AddItems("00000001", {{"C1", "GLU", "120.5", "", "", "", "g"},
                             {"C2", "HB", "0.1", "", "", "", "g/dL"},
                             {"C3", "HID", "5"},
                             {"C4", "URO", "+"},
                             {"C5", "NA", "＞1000", "H", "", "", "mEq/L"},
                             {"C6", "VENT", "Ventilator"},
                             {"C7", "CRP", "試薬切れ", "L"},
                             {"C8", "NOTE", "1,\"2\""}});
}

} // namespace qz::send::test
