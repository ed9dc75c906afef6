// One stored spirometry record sent to every record-system target at once; a Python reader
// (csv with cp932, byte slices for the fixed records, lxml for the XML document) takes each file
// apart as the receiving system would.
#include <gtest/gtest.h>

#include "main/send/DataSend.h"
#include "tests/main/send/RoadReader.h"

using namespace qz::send;
using namespace qz::send::test;

namespace {

const char* const kReader = R"PY(
from lxml import etree

KANA = 'ﾔﾏﾀﾞ ﾀﾛｳ'.encode('cp932')

def fixed(section, head, tail):
    recs = records(section)
    assert [len(x) for x in recs] == [256], (section, recs)
    rec = recs[0]
    assert rec.startswith(head) and rec[48:68] == KANA.ljust(20), (section, rec[:68])
    assert rec[238:] == tail, (section, rec[238:])
    print(section, os.path.basename(only(section)))
    return slots(rec)

s = fixed('AICLINIC', b'A1AI01  20240105123       ', b' ' * 18)
assert s[:3] == [('1150010     L', '    3.50'), ('1150020     L', '    4.00'), ('K1', '  120.50')] and s[3] == ('', ' ' * 8), s
s = fixed('NDSoft', b'A1ND1   20240105123       ', b'20240105  1223    ')
assert s[:3] == [('1150010', '3.50    '), ('1150020', '4.00    '), ('K1', '120.50  ')] and s[3] == ('', ' ' * 8), s
s = fixed('FALCO', b'A1FA1   115020240105123     20240105123         ', b'20240105091332    ')
assert s[:3] == [('1150010', '    3.50'), ('1150020', '    4.00'), ('K1', '  120.50')] and s[3] == ('', ' ' * 8), s

doc = etree.parse(only('DRS'))
assert doc.docinfo.encoding.lower() == 'shift_jis', doc.docinfo.encoding
assert doc.findtext('pn/pt/id') == '123' and doc.findtext('pn/pt/nm/f') == '山田' and doc.findtext('pn/pt/nm/g') == '太郎'
rl = doc.findall('pn/rs/rl')
assert [x.findtext('ci') for x in rl] == ['1150010', '1150020', 'K1'], etree.tostring(doc)
assert [rl[2].findtext(t) for t in ('r', 'st/vur', 'st/max', 'st/u')] == ['120.50', '70', '110', 'mg/dL']
print('DRS', os.path.basename(only('DRS')))

line = records('SECOM')
assert [len(x) for x in line] == [548] and line[0][:8] == b'23010548', line
items = [line[0][263 + 95 * i:263 + 95 * (i + 1)] for i in range(3)]
assert [(x[:8].rstrip(), x[32:44].rstrip(), x[44:45]) for x in items] == \
    [(b'1150010', b'3.50', b'L'), (b'1150020', b'4.00', b'L'), (b'K1', b'120.50', b'H')], items
print('SECOM', os.path.basename(only('SECOM')))

r = rows('Dopanet')
assert [len(x) for x in r] == [14, 14, 14], r
assert r[2] == ['20240105', '123', 'ﾔﾏﾀﾞ ﾀﾛｳ', '男性', 'K1', '血糖', 'H', '70', '110', '', '120.50', 'mg/dL', 'HVM', '093000'], r[2]
assert r[0][4:12] == ['1150010', 'VC', 'L', '', '', '', '3.50', ''], r[0]
print('Dopanet', os.path.basename(only('Dopanet')))

r = rows('SECOMOwel')
assert r == [['H1', '123', '20240105', '0930', '', '0', '1', '', '', '1', '60', '1150010', '3.50', 'L', '',
              '1150020', '4.00', 'L', '', 'K1', '120.50', 'H', '']], r
print('SECOMOwel', os.path.basename(only('SECOMOwel')))

r = rows('MNES')
assert r == [['20240105', '00000001', '123', '1', '3.50', '4.00'] + [''] * 10], r
print('MNES', os.path.basename(only('MNES')))

r = rows('HITACHI2')
assert r[0][0] == 'Ver20200416' and [len(x) for x in r[1:]] == [52] * 4, r
d = r[4]
assert d[7] == '00123' and d[9] == 'ﾔﾏﾀﾞ ﾀﾛｳ' and d[27:29] == ['K1', '血糖'] and d[34] == '120.50', d
assert d[36:41] == ['mg/dL', 'U', '70', '110', 'H'], d
print('HITACHI2', os.path.basename(only('HITACHI2')))

r = rows('WOLF2')
assert [len(x) for x in r] == [36, 36, 36], r
assert r[2][:6] == ['HVM', '20240105', '9999999999', '123', '123', 'ﾔﾏﾀﾞ ﾀﾛｳ'] and r[2][14:16] == ['K1', '血糖'], r[2]
assert r[2][24:30] == ['120.50', 'mg/dL', '70　～　110', '-', '70', '110'], r[2]
print('WOLF2', os.path.basename(only('WOLF2')))
)PY";

} // namespace

TEST(RecordSystemsRoad, OneRecordReachesEveryTargetAndReadsBack)
{
    SendFixture fx;
    fx.AddPatient("123", "山田　太郎", "ﾔﾏﾀﾞ ﾀﾛｳ", "1", "19800315");
    fx.tables.kijyun = {MasterRow("K1", "GLU", "70", "110", "0", "血糖", "mg/dL")};
    fx.env.computerName = "PC1";
    fx.AddHeader("00000001", "1150", "123", "20240105", "", "1", "093000");
    fx.AddItems("00000001", {{"1150010", "VC", "3.50", "L"},
                             {"1150020", "Pred.VC", "4.00", "L"},
                             {"C1", "GLU", "120.50"}});
    for (const char* section : {"AICLINIC", "DRS", "SECOM", "Dopanet", "NDSoft", "SECOMOwel", "MNES", "HITACHI2", "WOLF2", "FALCO"})
        fx.EnableTarget(section);
    fx.settings.Set("SECOM", "HospID", "H1");
    fx.settings.Set("SECOM", "DoctorID", "D1");
    fx.settings.Set("SECOMOwel", "HospID", "H1");
    fx.settings.Set("NDSoft", "Kensa", "ND1");
    fx.settings.Set("FALCO", "Kensa", "FA1");
    fx.settings.Set("AICLINIC", "Kensa", "AI01");

    ASSERT_EQ(DataSend(fx.env, "00000001", "1"), 0) << (fx.log.empty() ? "" : fx.log.back());
    EXPECT_EQ(ReadBack(fx, kReader), "AICLINIC keka_20260304090807.dat\n"
                                     "NDSoft ND1-20260304090807-00000001-PC1.txt\n"
                                     "FALCO 20260304090807.dat\n"
                                     "DRS 20260304_090807_00000001.xml\n"
                                     "SECOM 00000001-20260304090807.txt\n"
                                     "Dopanet 20260304090807.txt\n"
                                     "SECOMOwel 00000001-20260304090807.csv\n"
                                     "MNES 00000001_00000123_20260304.csv\n"
                                     "HITACHI2 K000001150__20260304090807.csv\n"
                                     "WOLF2 HVM20260304090807.txt\n");
}
