// One stored record sent to every file-output target of the first group at once; a Python reader
// (csv with cp932, byte slices for the fixed records, lxml for the XML document) takes each file
// apart as the receiving system would.
#include <gtest/gtest.h>

#include "main/send/DataSend.h"
#include "tests/main/send/RoadReader.h"

using namespace qz::send;
using namespace qz::send::test;

namespace {

// This script brings its own rows, which also insists that the text ends in CR LF and holds no
// lone LF before it parses the CSV. check_rows compares just the columns listed by position, so a
// column missing from the lists, such as 9 in the first call, is not checked. The limit sign stays
// the wide ＜ in the delimited files and the XML, but becomes a plain < in the fixed record. That
// file is 258 bytes long, one record of 256 and its CR LF.
const char* const kReader = R"PY(
from lxml import etree

KANA = 'ﾔﾏﾀﾞ ﾀﾛｳ'

def rows(section):
    with open(only(section), encoding='cp932', newline='') as f:
        data = f.read()
    assert data.endswith('\r\n') and '\n' not in data.replace('\r\n', ''), section
    return list(csv.reader(data.splitlines()))

def check_rows(section, width, first, second):
    r = rows(section)
    assert [len(x) for x in r] == [width, width], (section, r)
    for row, want in zip(r, (first, second)):
        for pos, text in want.items():
            assert row[pos] == text, (section, pos, row[pos], text)
    print(section, os.path.basename(only(section)))

check_rows('WOLF', 13, {0: '2024/01/05', 1: '123', 2: KANA, 3: '男性', 4: 'K1', 5: '血糖', 6: 'H', 7: '70', 8: '110',
                        10: '120.50', 11: 'mg/dL', 12: 'HVM'},
           {4: 'C2', 5: 'NA', 6: 'L', 10: '＜0.5', 11: 'mEq/L'})
check_rows('SIMAZU', 15, {0: '20240105', 1: '123', 2: KANA, 3: 'M', 4: 'K1', 5: '血糖', 6: 'H', 7: '70', 8: '110',
                          9: '0001', 10: '120.50', 11: 'mg/dL', 12: 'HVM'},
           {4: 'C2', 6: 'L', 9: '0001', 10: '＜0.5'})
check_rows('YUYAMA', 15, {0: '20240105', 1: '000123', 2: KANA, 3: '男性', 4: 'K1', 5: '血糖', 6: 'H', 7: '70', 8: '110',
                          10: '120.50', 11: 'mg/dL', 12: 'HVM'},
           {4: 'C2', 6: 'L', 10: '＜0.5'})
check_rows('OTHER', 16, {0: '20240105', 1: '101500', 2: '123', 3: KANA, 4: '男性', 5: 'K1', 6: '血糖', 7: 'H', 8: '70',
                         9: '110', 11: '120.50', 12: 'mg/dL', 13: 'HVM'},
           {5: 'C2', 7: 'L', 11: '＜0.5'})
check_rows('PSC', 13, {0: '2024/01/05', 1: '123', 2: KANA, 3: 'M', 4: 'K1', 5: '血糖', 6: 'H', 7: '70', 8: '110',
                       10: '120.50', 11: 'mg/dL'},
           {4: 'C2', 6: 'L', 10: '＜0.5'})

with open(only('MEDICOM'), 'rb') as f:
    data = f.read()
assert len(data) == 258 and data.endswith(b'\r\n'), len(data)
rec = data[:-2]
assert rec[:19] == b'A1MC01  123       2' and rec[48:68].decode('cp932') == KANA.ljust(20), rec[:68]
assert rec[68:69] == b'E', rec[68:78]
s = slots(rec)
assert s[:2] == [('K1', '120.50  '), ('C2', '<0.5    ')] and s[2] == ('', ' ' * 8), s
assert rec[238:256] == b'20240105' + b'00' + b'1' + b'32   ' + b'  ', rec[238:]
print('MEDICOM', os.path.basename(only('MEDICOM')))

doc = etree.parse(only('ASTRO'))
assert doc.docinfo.encoding.lower() == 'shift_jis', doc.docinfo.encoding
assert doc.findtext('patient/patient_id') == '123' and doc.findtext('patient/pat_kanji_name') == '山田太郎'
assert doc.findtext('patient/pat_kana_name') == KANA and doc.findtext('patient/patient_sex') == 'M'
assert doc.findtext('labo_sample/recept_num') == '00000001' and doc.findtext('labo_sample/recept_date') == '20240105'
labo = doc.findall('labo')
assert [x.get('id') for x in labo] == ['1', '2'], labo
assert [labo[0].findtext(t) for t in ('item_num', 'item_name', 'str_result', 'normal_male_low', 'normal_male_height', 'unit')] == \
    ['A01', '血糖', '120.50', '70', '110', 'mg/dL'], etree.tostring(labo[0])
assert [labo[1].findtext(t) for t in ('item_num', 'high_low', 'str_result', 'unit')] == ['C2', 'L', '＜0.5', 'mEq/L']
print('ASTRO', os.path.basename(only('ASTRO')))
)PY";

} // namespace

// Contents are judged in the script and names in the last comparison. Both rest on one send, so
// the test also shows that the targets do not disturb each other's files.
TEST(FileOutRoad, OneRecordReachesEveryTargetAndReadsBack)
{
    SendFixture fx;
    fx.AddPatient("123", "山田太郎", "ﾔﾏﾀﾞ ﾀﾛｳ", "1", "19800315");
    TableRow glu = MasterRow("K1", "GLU", "70", "110", "0", "血糖", "mg/dL");
    // With a special code in the master row, the XML document gives A01 as item_num while the
    // other layouts keep K1. The row is changed before it goes into the table because the table
    // takes a copy.
    glu[kijyun::SpecialCode] = "A01";
    fx.tables.kijyun = {glu};
    // No time is given, and the reader expects 101500 in the layout that has a time column, so
    // that is the fixture's default.
    fx.AddHeader("00000001", "0120", "123", "20240105", "", "1");
    fx.SetHeader("00000001", "KENTAINO", "K7");
    // C2 has no master row, so its code, name, flag L and unit come from the item itself. ＜0.5 is
    // not a plain number and shows how each layout treats the sign.
    fx.AddItems("00000001", {{"C1", "GLU", "120.50"}, {"C2", "NA", "＜0.5", "L", "1", "2", "mEq/L"}});
    // Three of these targets produce the same name, 20260304090807.txt, so the test depends on
    // each section having a folder of its own.
    for (const char* section : {"WOLF", "SIMAZU", "MEDICOM", "ASTRO", "YUYAMA", "OTHER", "PSC"})
        fx.EnableTarget(section);
    fx.settings.Set("ASTRO", "Format", "0");
    // Appears twice in the result: in the record head after A1 and at the start of the file name.
    fx.settings.Set("MEDICOM", "Kensa", "MC01");
    // Set so that the name ending in the computer's name does not depend on the machine running
    // the test.
    fx.env.computerName = "PC01";

    // The reader would only report missing files after a failed send, so the test stops here and
    // shows the last log line if there is one.
    ASSERT_EQ(DataSend(fx.env, "00000001", "1"), 0) << (fx.log.empty() ? "" : fx.log.back());

    // The order is that of the script: the delimited files first, then the fixed record and the
    // XML document. It does not follow the order in which the sections were enabled.
    EXPECT_EQ(ReadBack(fx, kReader), "WOLF 000123-20260304090807.csv\n"
                                     "SIMAZU 20260304090807.txt\n"
                                     "YUYAMA 20260304090807.txt\n"
                                     "OTHER 20260304090807.txt\n"
                                     "PSC 20260304090807.csv\n"
                                     "MEDICOM MC01-20260304090807-00000001-PC01.txt\n"
                                     "ASTRO LABO123_20260304_00000001_090807.xml\n");
}
