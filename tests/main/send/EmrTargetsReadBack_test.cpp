// One stored record sent to every electronic-record target of the second group at once; a Python
// reader (csv with cp932, byte slices for the fixed records) takes each file apart as the
// receiving system would.
#include <gtest/gtest.h>

#include "main/send/DataSend.h"
#include "tests/main/send/RoadReader.h"

using namespace qz::send;
using namespace qz::send::test;


namespace {

// The script defines none of rows, records, slots, only and only_ext itself, so it has to run
// through ReadBack. Each block prints its section and file name once its assertions hold; a failed
// assertion ends the script there. In the last loop five 32-byte slots start at offset 78 and end
// at 78 + 5 * 32 = 238, which leaves 18 bytes for the tail. The 45 in the 93-column table fits the
// full years from 1980-03-15 to the fixture's clock, 2026-03-04; the record's own date would give
// 43.
const char* const kReader = R"PY(
r = rows('DigiKar')
assert [len(x) for x in r] == [13, 13], r
assert r[0][:5] == ['20240105', '123', 'ﾔﾏﾀﾞ ﾀﾛｳ', 'M', 'K1'] and r[0][6:9] == ['H', '70', '110'], r[0]
assert r[0][10:] == ['120.50', 'mg/dL', 'ACME'] and r[1][4] == '2380540' and r[1][10] == '6.5', r
print('DigiKar', os.path.basename(only('DigiKar')))

dat = only_ext('HITACHI', '.dat')
with open(dat, 'rb') as f:
    data = f.read()
assert len(data) == 512 and data[:14] == b'A1HT0001ORD123' and data[256:258] == b'S1', data[:16]
assert data[78:95].decode('cp932').rstrip() == 'K1' and data[254:256] == b'01' and data[510:512] == b'02', data
assert os.path.getsize(dat[:-4] + '.ctl') == 0
print('HITACHI', os.path.basename(dat))

r = rows('Movacalnet')
assert [len(x) for x in r] == [12, 12], r
assert r[0] == ['20240105', '000123', 'ﾔﾏﾀﾞ ﾀﾛｳ', 'M', 'K1', '血糖', 'H', '70', '110', '', '120.50', 'mg/dL'], r[0]
print('Movacalnet', os.path.basename(only('Movacalnet')))

r = rows('OpenDolphin')
assert [len(x) for x in r] == [26, 26], r
assert r[0][:6] == ['OD01', '00000001', '000123', '2024/01/05', 'ﾔﾏﾀﾞ ﾀﾛｳ', 'M'] and r[0][13] == 'K1', r[0]
assert r[0][18] == '120.50' and r[1][13] == '2380540' and r[1][18] == '6.5', r
print('OpenDolphin', os.path.basename(only('OpenDolphin')))

r = rows('f-kartet')
assert [len(x) for x in r] == [15, 15], r
assert r[0][:6] == ['20240105', '123', 'ﾔﾏﾀﾞ ﾀﾛｳ', '男性', 'K1', '血糖'] and r[0][9] == '120.50', r[0]
print('f-kartet', os.path.basename(only('f-kartet')))

recs = records('SimaChart')
assert [len(x) for x in recs] == [704, 704], recs
assert recs[0][:26] == b'SPSC01  000000012320240105', recs[0][:26]
assert recs[0][78:95].decode('cp932').rstrip() == 'K1' and recs[0][95:104] == b'  120.50O', recs[0][78:104]
print('SimaChart', os.path.basename(only('SimaChart')))

r = rows('Clipla')
assert [len(x) for x in r] == [12, 12], r
assert r[0] == ['20240105', '123', 'ﾔﾏﾀﾞ ﾀﾛｳ', '', 'K1', '血糖', 'H', '70', '110', '', '120.50', 'mg/dL'], r[0]
print('Clipla', os.path.basename(only('Clipla')))

r = rows('J-Dome')
assert [len(x) for x in r] == [93, 93], r
assert r[0][0] == '患者ID' and r[0][61] == 'HbA1c(NGSP値）' and r[0][92] == 'R', r[0]
d = r[1]
assert d[0] == '031235820736914' and d[5] == '2024/01/05' and d[7] == '45' and d[8] == '男性', d
assert d[61] == '6.5' and d[91] == '00000001' and d[92] == 'R', d
print('J-Dome', os.path.basename(only('J-Dome')))

for section, head in (('Labotec', b'A1LB    20240105000123      '), ('PlanetNext', b'A1PN1   123       20240105'),
                      ('TAK', b'A1TK2   20240105123       ')):
    recs = records(section)
    assert len(recs) == 1 and len(recs[0]) == 256, (section, recs)
    rec = recs[0]
    assert rec.startswith(head), (section, rec[:30])
    assert rec[48:68].decode('cp932') == 'ﾔﾏﾀﾞ ﾀﾛｳ'.ljust(20), (section, rec[48:68])
    s = slots(rec)
    assert s[0][0] == 'K1' and s[0][1].strip() == '120.50' and s[1] == ('2380540', s[1][1]), (section, s)
    assert s[2] == ('', ' ' * 8), (section, s)
    if section == 'Labotec':
        assert rec[238:256] == b'240105    1' + b'3    ' + b'  ', (section, rec[238:])
    print(section, os.path.basename(only(section)))
)PY";

} // namespace

// The script proves the contents, and the comparison at the end proves the file names and that all
// eleven blocks were reached, since a block that fails prints no line.
TEST(EmrRoad, OneRecordReachesEveryTargetAndReadsBack)
{
    SendFixture fx;
    fx.AddPatient("123", "山田", "ﾔﾏﾀﾞ ﾀﾛｳ", "1", "19800315");
    // The item named GLU finds this row, so its code C1 is written as K1 and its name as 血糖.
    // 120.50 lies above the upper limit 110, which gives the H the reader expects.
    fx.tables.kijyun = {MasterRow("K1", "GLU", "70", "110", "0", "血糖", "mg/dL")};
    fx.AddHeader("00000001", "0120", "123", "20240105");
    fx.SetHeader("00000001", "TOROKUYMD", "20240105093000");
    // This text has to follow the six-character Kensa directly, as the last six of the leading
    // bytes A1HT0001ORD123.
    fx.SetHeader("00000001", "KOMOKU04", "ORD123");
    // A1C has no master row and keeps its own code 2380540. Its value must also land in column 61
    // of the 93-column table, under the HbA1c heading.
    fx.AddItems("00000001", {{"C1", "GLU", "120.50"}, {"2380540", "A1C", "6.5"}});
    for (const char* section : {"HITACHI", "f-kartet", "SimaChart", "Movacalnet", "OpenDolphin", "DigiKar",
                                "Clipla", "J-Dome", "Labotec", "PlanetNext", "TAK"}) fx.EnableTarget(section);
    fx.settings.Set("DigiKar", "Kaisya", "ACME");
    // Kensa fills a fixed field in the record heads: SC01 becomes "SC01  " there, while in the
    // delimited layout that begins with OD01 it stands unpadded as the first column.
    fx.settings.Set("SimaChart", "Kensa", "SC01");
    fx.settings.Set("HITACHI", "Kensa", "HT0001");
    fx.settings.Set("OpenDolphin", "Kensa", "OD01");
    fx.settings.Set("Labotec", "Kensa", "LB");
    fx.settings.Set("PlanetNext", "Kensa", "PN1");
    fx.settings.Set("TAK", "Kensa", "TK2");

    // A failed send stops the test before the reader starts, and the last log line is shown as the
    // reason. The empty check is needed because back() on an empty log is undefined.
    ASSERT_EQ(DataSend(fx.env, "00000001", "1"), 0) << (fx.log.empty() ? "" : fx.log.back());

    // The lines come in the order of the script's blocks, not in the order the targets were
    // enabled. All names rest on the fixed time 2026-03-04 09:08:07, some with the record key
    // 00000001 or the patient ID padded to six or ten digits.
    EXPECT_EQ(ReadBack(fx, kReader), "DigiKar 2026030409080700000001.txt\n"
                                     "HITACHI KEKKA20260304090807_00000001.dat\n"
                                     "Movacalnet 20260304.csv\n"
                                     "OpenDolphin 012020260304090807123.dat2\n"
                                     "f-kartet 0000000123-20260304090807.csv\n"
                                     "SimaChart 000000012320260304090807.dat\n"
                                     "Clipla 2026030409080700000001.txt\n"
                                     "J-Dome 20260304090807.csv\n"
                                     "Labotec 20260304090807_000123_01.dat\n"
                                     "PlanetNext 0000000123_20260304090807.medis\n"
                                     "TAK R20260304.txt\n");
}
