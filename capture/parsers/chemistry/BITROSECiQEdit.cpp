// Ortho VITROS ECiQ/ECi (1960): ASTM records in the block files of a reception, assays named
// through a fixed table; each sample's results in a result file of their own.
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"

#include <cstdio>
#include <initializer_list>

namespace qz::parsers::chemistry {

namespace {

const struct {
    const char *key, *name;
} kAssays[] = {{"001", "TSH"},    {"002", "TT4"},   {"003", "TT3"},    {"004", "FT4"},      {"055", "FT3"},
               {"006", "T3U"},    {"007", "TBG"},   {"008", "E2"},     {"009", "LH"},       {"010", "FSH"},
               {"011", "Prol"},   {"012", "Prog"},  {"013", "β-hCG"},  {"014", "Testo"},    {"015", "AFP"},
               {"016", "CEA"},    {"017", "HbsAg"}, {"018", "aHBs"},   {"019", "aHBc"},     {"020", "HBcM"},
               {"021", "HBeAg"},  {"022", "HAV"},   {"023", "aHCV"},   {"024", "aHIV"},     {"025", "RUB-G"},
               {"026", "RUB-M"},  {"027", "Tox-G"}, {"028", "Tox-M"},  {"029", "CKMB"},     {"030", "Trop"},
               {"031", "Ferr"},   {"032", "B12"},   {"033", "Folat"},  {"034", "Cort"},     {"035", "FBhCG"},
               {"036", "PSA"},    {"037", "F-PSA"}, {"038", "CA125"},  {"039", "CA153"},    {"040", "CA199"},
               {"041", "CA724"},  {"042", "-"},     {"043", "aHBe"},   {"044", "NTx"},      {"046", "TSH30"},
               {"049", "HBsCon"}, {"051", "Myog"},  {"056", "trakC"},  {"061", "HAV-T"},    {"065", "NT-proBNP"},
               {"165", "T3/T4"},  {"168", "FT4I"},  {"169", "FT3I"},   {"171", "L/F"}};

const FlagRow kFlags[] = {{"0", "", ""},
                          {"1", "H", ""},
                          {"2", "L", ""},
                          {"4", "H", ""},
                          {"5", "L", ""},
                          {"6", "", "エラーが予測"},
                          {"7", "H", "補助領域より高値"},
                          {"8", "L", "補助領域より低値"},
                          {"A", "", "Controlの結果が2SD～3SD内"},
                          {"B", "", "Controlの結果が3SDを超える"},
                          {"C", "", "Mean&SD値が無い、QCデータ無し"},
                          {"Q", "", "レンジ限界1"},
                          {"R", "", "レンジ限界2"},
                          {"S", "", "レンジ限界3"},
                          {"T", "", "レンジ限界4"},
                          {"U", "", "レンジ限界51"},
                          {"", "", ""}};

struct Sample {
    std::string patient = "0", ymd, hm, doneYmd, doneHm;
};

struct Item {
    std::string key, value, unit, flag;
    std::size_t sample;
};

} // namespace

void BITROSECiQEdit(ParseRun& run)
{
    run.Defaults();
    std::vector<Sample> samples(1);
    std::vector<Item> items;
    bool sampleHasResults = false;
    bool orderRefused = false; // the results that follow hang on a refused order record
    auto nextSample = [&] {
        if (sampleHasResults || !items.empty())
            samples.emplace_back();
        sampleHasResults = false;
    };
    bool named = false; // a patient or order record has named a patient
    auto setPatient = [&](const std::string& id) {
        run.SetPatientId(id);
        samples.back().patient = run.line.KanjyaId;
        named = true;
    };
    // A later patient record without its patient field names its sample's patient only through the
    // order record after it: when results come first, it is refused with them, so that they go
    // over under no patient of a sample before. The command line's patient names every sample
    // anyway: then nothing is refused.
    std::string unnamed;
    for (const Block& block : JoinContinuedRecords(run, ReadBlocks(run, 1, run.Input().blockCount - 1, "csv"))) {
        for (const std::string& text : block.lines) {
            if (text.empty())
                continue;
            const AstmRecord r = LineRecord(text);
            if (r.type == 'H' || r.type == 'L')
                orderRefused = false;
            if (r.type == 'H' || r.type == 'L' || r.type == 'O')
                unnamed.clear();
            if (r.type == 'P') {
                orderRefused = false;
                nextSample();
                unnamed = r.Count() < 3 && named && !run.CommandLinePatientApplies() ? text : std::string();
                if (r.Count() >= 3)
                    setPatient(r.Field(3));
            } else if (r.type == 'O') {
                if (sampleHasResults)
                    nextSample();
                orderRefused = r.Count() < 3;
                if (orderRefused) {
                    // An order record without its sample field: refused with the results that
                    // follow it.
                    run.Refused("オーダーレコード不足 -- " + text);
                    continue;
                }
                const std::vector<std::string> c = Components(r.Field(3), '^');
                setPatient(c.size() >= 2 ? c[0] : "000000");
            } else if (r.type == 'R') {
                if (!unnamed.empty()) {
                    run.Refused("患者レコード不足 -- " + unnamed);
                    unnamed.clear();
                    orderRefused = true; // its results go with it
                }
                if (orderRefused)
                    continue;
                const std::vector<std::string> key = Split(ReplaceAll(Trim(r.Field(3)), "^^^", ","), '+');
                if (key.size() < 2 || r.Count() < 13) {
                    // Without its assay number the value would go under no test; without its
                    // completion field the record is cut short. Either is refused alone.
                    run.Refused((key.size() < 2 ? "アッセイ番号なし -- " : "結果レコード不足 -- ") + text);
                    continue;
                }
                const std::vector<std::string> flag = Components(r.Field(7), '^');
                Sample& s = samples.back();
                if (const std::string start = Trim(r.Field(12)); !start.empty() && s.ymd.empty()) {
                    s.ymd = Left(start, 8);
                    s.hm = Mid(start, 9, 6);
                }
                if (const std::string done = Trim(r.Field(13)); !done.empty() && s.doneYmd.empty()) {
                    s.doneYmd = Left(done, 8);
                    s.doneHm = Mid(done, 9, 6);
                }
                items.push_back({Trim(key[1]), Trim(r.Field(4)), Trim(r.Field(5)), flag.size() >= 3 ? flag[1] : "",
                                 samples.size() - 1});
                sampleHasResults = true;
            }
        }
    }
    // The date and time are the reception's, set by the first result that carries them: a sample
    // whose results carry none takes those, and the clock only when no result of the reception
    // carried one.
    Sample reception;
    for (const Sample& s : samples) {
        if (reception.ymd.empty())
            reception.ymd = s.ymd, reception.hm = s.hm;
        if (reception.doneYmd.empty())
            reception.doneYmd = s.doneYmd, reception.doneHm = s.doneHm;
    }
    const std::string now = run.Ctx().Now().Stamp();
    auto first = [](std::initializer_list<const std::string*> texts) {
        for (const std::string* t : texts)
            if (!t->empty())
                return *t;
        return std::string();
    };
    // A file per sample; the reception closes with one line, as when it held one sample.
    run.CloseFilesQuietly();
    run.OpenResultFile();
    for (const Item& it : items) {
        run.Sample(std::to_string(it.sample));
        const Sample& s = samples[it.sample];
        run.SetPatientId(s.patient);
        const std::string today = now.substr(0, 8), time = now.substr(8, 6);
        run.line.KensaYmd = first({&s.ymd, &s.doneYmd, &reception.ymd, &reception.doneYmd, &today});
        run.line.KensaHm = first({&s.hm, &s.doneHm, &reception.hm, &reception.doneHm, &time});
        run.line.KentaiNo.clear();
        std::string code = it.key, name = it.key;
        for (std::size_t row = 0; row < std::size(kAssays); ++row)
            if (it.key == kAssays[row].key) {
                char digits[8];
                std::snprintf(digits, sizeof digits, "%03zu", (row + 1) * 10);
                code = run.Code() + digits;
                name = kAssays[row].name;
                break;
            }
        run.line.KensaCd = code;
        run.line.KensaName = name;
        run.line.Tani = it.unit;
        run.line.KijyunFrom.clear();
        run.line.KijyunTo.clear();
        FlagFromTable(run, it.flag, kFlags);
        bool known = false;
        for (const FlagRow& f : kFlags)
            known = known || it.flag == f.sent;
        if (!known)
            run.line.IjyoFlg = it.flag; // a flag the table does not know is written as sent
        run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(it.value));
        run.WriteItem();
    }
    run.HandOver();
    if (!run.Report().handedOver.empty())
        run.ClosingLine(); // an empty file deleted has said so itself
}

} // namespace qz::parsers::chemistry
