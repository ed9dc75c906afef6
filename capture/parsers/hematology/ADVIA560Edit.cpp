// Siemens ADVIA560 (2430): labelled lines with TAB between the fields; every result line written
// with fields 20 to 26 empty.
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/hematology/BloodCountParsers.h"

#include <cstdlib>

namespace qz::parsers::hematology {

namespace {

struct Item {
    const char* name;
    const char* code;
};
// MCHC before MCH: a line naming MCHC names MCH too.
constexpr Item kItems[] = {{"WBC", "2430010"},  {"LYM", "2430020"},  {"NEU", "2430030"},  {"MON", "2430040"},
                           {"EOS", "2430050"},  {"BAS", "2430060"},  {"LY%", "2430070"},  {"NE%", "2430080"},
                           {"MO%", "2430090"},  {"EO%", "2430100"},  {"BA%", "2430110"},  {"RBC", "2430120"},
                           {"HGB", "2430130"},  {"HCT", "2430140"},  {"MCV", "2430150"},  {"MCHC", "2430170"},
                           {"MCH", "2430160"},  {"RDWc", "2430180"}, {"RDWs", "2430190"}, {"PLT", "2430200"},
                           {"PLCR", "2430210"}, {"PLCC", "2430220"}, {"PDWc", "2430230"}, {"PDWs", "2430240"},
                           {"MPV", "2430250"},  {"PCT", "2430260"}};

// An identifier as the analyser sent it, or its number form when it is a number.
std::string IdAsSent(const std::string& sent) { return IsNumber(Trim(sent)) ? ShortestNumber(Trim(sent)) : sent; }

} // namespace

void ADVIA560Edit(ParseRun& run)
{
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    // The command line's patient replaces what an ID line sent: a transmission without one keeps
    // the patient "0".
    run.OpenResultFile();
    // A transmission of several samples: each goes over in a result file of its own, as the main
    // program files a result file under its first line's patient and sample.
    const auto& lines = run.Input().records;
    // Whether a result line of an item came under the patient of the last ID line, with a value or
    // without one (a sample whose results all came as dashes is a sample too).
    bool written = false;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        run.RawSave(line, static_cast<int>(n));
        std::vector<std::string> f = Split(line, '\t');
        const bool tab = f.size() > 1;
        f.resize(std::max<std::size_t>(f.size(), 4));
        auto has = [&](std::string_view label) { return line.find(label) != std::string::npos; };
        if (has("RecNo")) {
            run.line.KentaiNo = !tab ? "000000" : IsNumber(f[1]) ? SampleNo6(f[1]) : f[1];
            // A record number after results begins the next sample: it has no patient until an ID
            // line of its own names one, as a transmission without one has "0", and never takes the
            // sample's before it.
            if (written) {
                run.line.KanjyaId = "0";
                run.ApplyCommandLinePatient();
                written = false;
            }
        } else if (has("Sample ID:")) {
            written = false;
            run.line.KanjyaId = f[1].empty() ? "0" : IdAsSent(f[1]);
            run.ApplyCommandLinePatient();
        } else if (has("Patient ID:")) {
            written = false;
            if (!f[1].empty())
                run.line.KanjyaId = IdAsSent(f[1]);
            if (run.line.KanjyaId.empty())
                run.line.KanjyaId = "0";
            run.ApplyCommandLinePatient();
        } else if (has("Test date(ymd):")) {
            run.line.KensaYmd = f[1];
        } else if (has("Test time(hm):")) {
            run.line.KensaHm = f[1];
        } else if (!has("Param")) {
            const Item* item = nullptr;
            for (const Item& i : kItems)
                if (has(i.name)) {
                    item = &i;
                    break;
                }
            if (!item)
                continue; // no item
            written = true;
            const std::string value = RemoveAll(f[2], "-");
            if (value.empty())
                continue; // no value of its own
            const std::string flag = RemoveAll(f[1], "*");
            run.line.KensaName = item->name;
            run.line.KensaCd = item->code;
            run.line.Tani = f[3];
            run.line.IjyoFlg = flag == "H" || flag == "HH" ? "H" : flag == "L" || flag == "LL" ? "L" : "";
            run.line.KijyunFrom.clear();
            run.line.KijyunTo.clear();
            run.line.KensaDt = FullWidthSigns(value);
            run.line.More.assign(7, std::string());
            run.Sample(run.line.KanjyaId + '\n' + run.line.KentaiNo);
            run.WriteItem();
        }
    }
    run.HandOver();
}

} // namespace qz::parsers::hematology
