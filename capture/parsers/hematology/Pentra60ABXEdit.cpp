// Horiba Pentra 60 in its ABX format (0601): one line per parameter, keyed by its first character;
// "q", "s" and "u" lines give the date and time, sample number and patient ID. Items are numbered
// under 0600. A reception may hold several samples: each result line carries the header of its own
// sample, each sample goes over in a result file of its own (the main program files a result file
// under the patient and date of its first line), and nothing of an earlier reception is carried
// into this one.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/Pentra60Items.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"

#include <vector>

namespace qz::parsers::hematology {

namespace {

struct Header {
    std::string ymd, hm, kentaiNo, kanjyaId;
};

struct Row {
    const ItemDef* item;
    std::string value, flags;
};

struct Sample {
    Header header;
    std::vector<Row> rows;
    bool refused = false; // a header line of it could not be read: its results go nowhere
};

const ItemDef* ItemOfKey(char key)
{
    for (const PentraItem& p : kPentra60Items) {
        if (p.abxKey != '\0' && p.abxKey == key)
            return &p.item;
    }
    return nullptr;
}

void ApplyFlags(ParseRun& run, const std::string& flags)
{
    if (flags.empty())
        return;
    char first = flags.front();
    if (first == 'R')
        run.line.Comment = "再現性フラグ";
    else if (first == 'S')
        run.line.Comment = "注意フラグ";
    else if (first != ' ')
        run.line.Comment = std::string(1, first);
    char last = flags.back();
    if (last == 'H' || last == 'h')
        run.line.IjyoFlg = "H";
    else if (last == 'L' || last == 'l')
        run.line.IjyoFlg = "L";
    else if (last == 'O')
        run.line.Comment = "測定可能範囲を超えている";
}

} // namespace

void Pentra60ABXEdit(ParseRun& run)
{
    const std::vector<std::string>& lines = run.Input().records;
    run.Defaults();
    if (lines.size() <= 1)
        return; // a single line is not a complete reception
    // What a sample that sends no "q", "s" or "u" line carries: the fields as they stand before
    // the program's first reception, never what an earlier reception set; only the command line's
    // patient, which every "u" line would have given it, is not lost.
    Header fresh;
    if (run.CommandLinePatientApplies())
        fresh.kanjyaId = run.Ctx().patientId;
    std::vector<Sample> samples(1, Sample{fresh, {}});
    std::string raw;
    for (const std::string& text : lines) {
        raw += text + "\r\n";
        if (text.empty())
            continue;
        Columns line(text);
        char key = text.front();
        bool headerLine = key == 'q' || key == 's' || key == 'u';
        if (headerLine && !samples.back().rows.empty())
            samples.push_back(Sample{fresh, {}}); // the next sample begins
        Header& h = samples.back().header;
        if (headerLine && line.Len() < 2) {
            // A header line without its content cannot say whose results follow.
            run.Refused(std::string("内容のないヘッダ行: ") + key);
            samples.back().refused = true;
            continue;
        }
        std::string content = line.From(3);
        if (key == 'q') {
            Columns c(content);
            h.hm = RemoveAll(RemoveAll(RemoveAll(Trim(c.Mid(10, 10)), "h"), "mn"), "s");
            h.ymd = "20" + RemoveAll(Trim(c.Mid(1, 8)), "/");
        } else if (key == 's') {
            h.kentaiNo = SampleNo6(content);
        } else if (key == 'u') {
            run.SetPatientId(content);
            h.kanjyaId = run.line.KanjyaId;
        } else if (const ItemDef* item = ItemOfKey(key)) {
            samples.back().rows.push_back({item, line.Mid(3, 5), line.Mid(8, 2)});
        }
    }
    // The raw text's last CR LF is the save's own line end.
    run.RawSave(raw.substr(0, raw.size() - 2), static_cast<int>(lines.size()));
    bool any = false;
    for (const Sample& s : samples)
        any = any || (!s.rows.empty() && !s.refused);
    if (!any)
        return;
    run.OpenResultFile();
    for (std::size_t n = 0; n < samples.size(); ++n) {
        const Sample& s = samples[n];
        for (const Row& row : s.rows) {
            if (s.refused || row.value.empty())
                continue;
            run.Sample(std::to_string(n));
            run.line.KensaYmd = s.header.ymd;
            run.line.KensaHm = s.header.hm;
            run.line.KentaiNo = s.header.kentaiNo;
            run.line.KanjyaId = s.header.kanjyaId;
            std::string value = BeginItem(run, *row.item, row.value);
            run.line.Tani.clear();
            ApplyFlags(run, row.flags);
            run.line.KensaDt = FullWidthSigns(value);
            run.WriteItem();
        }
    }
    std::string tail = run.Code() + ":" + run.Ctx().Now().LogText();
    run.LogTexts("登録完了(QZ_Base) -- " + tail, "QZ_Comm 登録完了(QZ_Base) -- " + tail);
    run.HandOver(EmptyFile::Delete);
}

} // namespace qz::parsers::hematology
