// Immunochromatography readers: Immuno Reader (2940), Smart Gene over RS-232C (2950), IMMUNO AG1
// (3090) and the second generation, Immuno Reader II (2960) and Immuno AG2 (3100). One record with
// the reader's result code and up to two tests by name and judgement; the models differ in the
// columns, in where the patient comes from and in their error texts.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/rapidtest/RapidTestParsers.h"
#include "capture/parsers/urine/UrineStrip.h"

#include <cstdio>
#include <optional>

namespace qz::parsers::rapidtest {

namespace {

constexpr const char* kTests[] = {"FLUA", "FLUB", "ADENO", "MYCO", "RSV", "STREPA"};

constexpr urine::TextRow kJudgement[] = {{"0", "未判定"}, {"1", "陰性"}, {"2", "陽性"}, {"3", "判定不能"}};

// The IMMUNO AG1's own texts for its result codes; every other code and model: "判定エラー。".
constexpr urine::TextRow kAg1Errors[] = {
    {"001", "(001)確認ライン反応異常。"},
    {"002", "(002)反応異常。"},
    {"003", "(003)確認ライン反応異常。"},
    {"004", "(004)確認ライン位置異常。"},
    {"005", "(005)判定ライン異常。"},
    {"010", "(010)ベース発色異常。"},
    {"011", "(011)ライン間感度異常。"},
    {"012", "(012)ベースライン光量分布異常。"},
    {"020", "(020)測光窓検出異常。"},
    {"030", "(030)測定中にカバーが開けられた。"},
    {"040", "(040)増感処理中に機構が正常に動いていない｡ "},
};

struct Model {
    std::optional<std::size_t> patient; // the reader's patient ID field; none: the command line's only
    std::size_t result;                 // the result code; the two tests follow as judgement, name
    bool ownErrors;                     // the result codes have their own texts
};

void Test(ParseRun& run, const std::string& judgement, const std::string& nameField)
{
    const std::string name = RemoveAll(RemoveAll(Trim(nameField), "_"), " ");
    if (name.empty())
        return;
    std::string code = name, item = name;
    for (std::size_t i = 0; i < std::size(kTests); ++i) {
        if (Upper(name) == kTests[i]) {
            char number[8];
            std::snprintf(number, sizeof number, "%03zu", (i + 1) * 10);
            code = run.Code() + number;
            item = kTests[i];
            break;
        }
    }
    run.line.IjyoFlg.clear();
    urine::WriteStrip(run, code, item, "", urine::QuantText(urine::MapText(Trim(judgement), kJudgement)));
}

void Read(ParseRun& run, const Model& model)
{
    if (!urine::BeginRecord(run))
        return;
    run.line.KensaYmd = "00000000";
    const urine::CsvFields f(run.Record(0));
    run.line.KensaYmd = RemoveAll(RemoveAll(Trim(f[1]), "/"), "-");
    run.line.KensaHm = RemoveAll(Trim(f[2]), ":");
    if (!model.patient) {
        run.ApplyCommandLinePatient();
    } else if (f.Has(*model.patient)) {
        run.line.KanjyaId = CleanId(RemoveAll(Trim(f[*model.patient]), "_"));
        run.ApplyCommandLinePatient();
    }
    const std::size_t r = model.result;
    if (f.Has(r) && Trim(f[r]) != "000") {
        const std::string code = Trim(f[r]);
        const urine::TextRow* own = model.ownErrors ? urine::FindText(code, kAg1Errors) : nullptr;
        run.WriteErrorLine((own ? own->to : "判定エラー。") + code);
    } else {
        Test(run, f[r + 1], f[r + 2]);
        Test(run, f[r + 3], f[r + 4]);
    }
    run.HandOver();
}

} // namespace

void ImmunoReaderEdit(ParseRun& run) { Read(run, {std::nullopt, 10, run.Code() == "3090"}); }

void ImmunoReader2Edit(ParseRun& run) { Read(run, {4, 12, false}); }

} // namespace qz::parsers::rapidtest
