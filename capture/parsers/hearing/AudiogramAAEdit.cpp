// RION AA-77A (1250) and AA-M1B/AA-M1C (1680) audiometers: thresholds with a mark character each,
// written as the audiogram side file (AA-M1 adds the masking block), and the AA-M1's speech
// audiometry file.
#include "capture/parsers/hearing/Audiogram.h"
#include "capture/parsers/hearing/HearingParsers.h"
#include "capture/parsers/spirometer/SpiroReport.h"
#include "base/foundation/NumberText.h"

#include <cmath>
#include <cstdlib>

namespace qz::parsers::hearing {

namespace {

std::string Negated(const std::string& value)
{
    const long n = std::lround(std::nearbyint(qz::CStrtod(Trim(value).c_str(), nullptr)));
    return std::to_string(n == 0 ? 0 : -n);
}

// A scale-out: ">" and the level negated, as the main program's audiogram reads it.
std::string ScaleOut(const std::string& value)
{
    const std::string t = Trim(value);
    if (t.empty())
        return {};
    return ">" + (IsNumber(t) ? Negated(t) : t);
}

std::string Aa77aCell(const std::string& mark, const std::string& value)
{
    if (mark == "(")
        return ScaleOut(value);
    const std::string cell = ThresholdCell(value);
    return IsNumber(value) ? cell : Trim(value);
}

std::string AaM1Cell(const std::string& mark, const std::string& value)
{
    return mark == ">" ? ScaleOut(value) : Trim(value);
}

// The AA-M1's header: the patient of positions 5-14 and the date "20YY_MM_DD".
std::string AaM1Header(ParseRun& run, const Columns& c)
{
    run.Defaults();
    run.SetPatientId(c.Mid(5, 10));
    const std::string date = "20" + c.Mid(18, 2) + "_" + c.Mid(20, 2) + "_" + c.Mid(22, 2);
    run.line.KensaYmd = RemoveAll(date, "_");
    return date;
}

// A masking code the record cuts to one character reads that character as both of its halves.
MaskingCode AaM1Masking(const std::string& code)
{
    return DecodeMasking(CharLen(code) == 1 ? code + code : code);
}

// The last masking code of a pure-tone record ends at this character.
constexpr std::size_t kAaM1MinLength = 464;

bool AaM1Start(ParseRun& run, const std::string& record, std::string_view sideMiddle)
{
    if (CharLen(record) < 20) {
        run.LogLine("LEN<20のデータのため出力なし -- ");
        return false;
    }
    run.RawSave(record, 1);
    run.OpenResultFile();
    if (Columns(record).At(2) != "7") {
        run.WriteErrorLine("検査機器が違います。 " + Columns(record).At(2));
        LeaveEmptySideFile(run, sideMiddle);
        run.HandOver(EmptyFile::Delete);
        return false;
    }
    return true;
}

} // namespace

void AA77AEdit(ParseRun& run)
{
    // The record carries no patient: it is the command line's or none, known before the record is
    // tested, so the closing line of a reception answered by its error line names it too.
    const auto patient = [&run] {
        run.line.KanjyaId = "0";
        run.ApplyCommandLinePatient();
        run.line.KanjyaId = NormalPatientId(run.line.KanjyaId);
    };
    patient();
    if (!BeginAudiometer(run, "@"))
        return;
    const Columns c(run.Record(0));
    run.Defaults();
    run.line.KensaYmd = run.Ctx().Now().Ymd();
    patient();
    AudiogramRecord rec;
    std::string unreadable;  // a scale-out mark before a level that is no number
    for (int i = 0; i < kAudiogramGroups; ++i) {
        const std::size_t air = 8 + 11 * i, bone = 129 + 11 * i;
        const std::size_t marks[] = {air, air + 5, bone, bone + 5};
        std::string* cells[] = {&rec.airRight[i], &rec.airLeft[i], &rec.boneRight[i], &rec.boneLeft[i]};
        for (int k = 0; k < 4; ++k) {
            const std::string mark = c.At(marks[k]), value = c.Mid(marks[k] + 1, 3);
            *cells[k] = Aa77aCell(mark, value);
            if (unreadable.empty() && mark == "(" && !IsNumber(value))
                unreadable = mark + value;
        }
    }
    if (!unreadable.empty()) {
        // A threshold that cannot be read would stand in the audiogram as if measured.
        run.Malformed(run.Record(0), "スケールアウト値が数値ではありません: " + unreadable);
        run.HandOver(EmptyFile::HandOver);
        return;
    }
    WriteSideAndCarrier(run, AudiogramTable(rec, "750"), nullptr, run.Name());
}

void AAM1Edit(ParseRun& run)
{
    const std::string& record = run.Record(0);
    if (!AaM1Start(run, record, {}))
        return;
    const Columns c(record);
    AaM1Header(run, c);
    if (c.Len() < kAaM1MinLength) {
        // Its last masking codes are missing: the audiogram would be incomplete.
        run.Malformed(record, "純音データが短すぎます: " + std::to_string(c.Len()));
        run.HandOver(EmptyFile::HandOver);
        return;
    }
    AudiogramRecord rec;
    rec.hasMasking = true;
    for (int i = 0; i < kAudiogramGroups; ++i) {
        const std::size_t air = 29 + 7 * i, bone = 106 + 7 * i;
        const std::size_t airMarks = 183 + 13 * i, boneMarks = 326 + 13 * i;
        rec.airRight[i] = AaM1Cell(c.At(airMarks + 1), c.Mid(air, 3));
        rec.airLeft[i] = AaM1Cell(c.At(airMarks + 7), c.Mid(air + 3, 3));
        rec.boneRight[i] = AaM1Cell(c.At(boneMarks + 1), c.Mid(bone, 3));
        rec.boneLeft[i] = AaM1Cell(c.At(boneMarks + 7), c.Mid(bone + 3, 3));
    }
    // Masking codes: air marks first, then bone marks; in each block the right ear before the left.
    for (int section = 0; section < 2; ++section)
        for (int i = 0; i < kAudiogramGroups; ++i)
            for (int ear = 0; ear < 2; ++ear) {
                const std::size_t at = (section ? 326 : 183) + 13 * i + 2 + 6 * ear;
                const MaskingCode m = AaM1Masking(c.Mid(at, 2));
                rec.masking[i][2 * section + ear] = m.level;
                if (rec.maskingLabel.empty() && (m.kind == "SPEECH" || m.kind == "BAND"))
                    rec.maskingLabel = m.kind;
            }
    if (rec.maskingLabel.empty())
        rec.maskingLabel = "BAND";
    WriteSideAndCarrier(run, AudiogramTable(rec, "750"), nullptr, run.Name());
}

void AAM1_2Edit(ParseRun& run)
{
    const std::string& first = run.Record(0);
    if (!AaM1Start(run, first, "G"))
        return;
    const bool bothEars = run.Ctx().oneEar == "0";
    if (bothEars)
        run.RawSave(run.Record(1), 2);
    const Columns c(first);
    const std::string date = AaM1Header(run, c);
    const std::string* right = nullptr;
    const std::string* left = nullptr;
    if (bothEars) {
        right = c.At(29) == "R" ? &first : &run.Record(1);
        left = c.At(29) == "L" ? &first : &run.Record(1);
    } else {
        (c.At(29) == "R" ? right : left) = &first;
    }
    std::vector<std::string> lines{"患者ID：," + run.line.KanjyaId, "検査日：," + date};
    for (int ear = 0; ear < 2; ++ear) {
        const std::string* rec = ear == 0 ? right : left;
        const std::string side = ear == 0 ? "右" : "左";
        const Columns r(rec ? *rec : std::string());
        const std::string kind = r.At(27) == "D" ? "語音聴取閾値" : r.At(27) == "R" ? "語音弁別" : "";
        lines.push_back("検査種類(" + side + ")：," + kind);
        lines.push_back("見出, 語音聴力レベル(dB), 語音明瞭度(%)");
        if (!rec) {
            lines.push_back("語音聴力検査データ(" + side + ") 0,,");
            continue;
        }
        // The data runs from position 42 to two characters before the record's last "/".
        const std::u32string chars = ToU32(*rec);
        const std::size_t slash = chars.rfind(U'/');
        if (slash == std::u32string::npos || slash + 1 < 43) {
            // No "/" where the data must end: the list cannot be cut.
            run.Malformed(*rec, "語音データの終端がありません");
            run.HandOver(EmptyFile::HandOver);
            return;
        }
        const std::string data = r.Mid(42, slash + 1 - 43);
        if (data.empty())
            continue;
        const std::vector<std::string> entries = Split(data, ',');
        for (std::size_t n = 0; n < entries.size(); ++n) {
            const Columns e(entries[n]);
            const std::string score = e.Len() >= 3 ? e.Mid(e.Len() - 2, 3) : e.Text();
            lines.push_back("語音聴力検査データ(" + side + ") " + std::to_string(n) + "," + e.Mid(1, 3) + "," + score);
        }
    }
    WriteSideAndCarrier(run, lines, "G", run.CrpName());
}

} // namespace qz::parsers::hearing
