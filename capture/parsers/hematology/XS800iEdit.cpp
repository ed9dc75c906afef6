// Sysmex XS-800i, XS-500i, XS-1000 (1190): ASTM E1394 records from the reception's block files;
// 24 numeric items and, when the slot's OutIP asks for them, the IP messages as text items.
// Each sample of a reception keeps its own patient ID and its own date and time.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"

#include <vector>

namespace qz::parsers::hematology {

namespace {

struct Code {
    const char* testId;
    const char* code;
};

constexpr Code kItems[] = {
    {"WBC", "1190010"},    {"RBC", "1190020"},    {"HGB", "1190030"},    {"HCT", "1190040"},
    {"MCV", "1190050"},    {"MCH", "1190060"},    {"MCHC", "1190070"},   {"PLT", "1190080"},
    {"NEUT%", "1190090"},  {"LYMPH%", "1190100"}, {"MONO%", "1190110"},  {"EO%", "1190120"},
    {"BASO%", "1190130"},  {"NEUT#", "1190140"},  {"LYMPH#", "1190150"}, {"MONO#", "1190160"},
    {"EO#", "1190170"},    {"BASO#", "1190180"},  {"RDW-SD", "1190190"}, {"RDW-CV", "1190200"},
    {"PDW", "1190210"},    {"MPV", "1190220"},    {"P-LCR", "1190230"},  {"PCT", "1190240"},
};

struct IpGroup {
    const char* name;
    std::vector<Code> messages;
};

const std::vector<IpGroup>& IpGroups()
{
    static const std::vector<IpGroup> groups = {
        {"WBC Abnormal",
         {{"WBC_Abn_Scattergram", "1190250"}, {"Neutropenia", "1190260"}, {"Neutrophilia", "1190270"},
          {"Lymphopenia", "1190280"}, {"Lymphocytosis", "1190290"}, {"Leukocytopenia", "1190300"},
          {"Leukocytosis", "1190310"}, {"Monocytosis", "1190320"}, {"Eosinophilia", "1190330"},
          {"Basophilia", "1190340"}}},
        {"WBC Suspect",
         {{"Blasts?", "1190350"}, {"Immature_Gran?", "1190360"}, {"Left_Shift?", "1190370"},
          {"NRBC?", "1190380"}, {"Atypical_Lympho?", "1190390"}, {"Abn_Lympho?", "1190400"}}},
        {"RBC Abnormal",
         {{"RBC_Abn_Distribution", "1190410"}, {"Dimorphic_Population", "1190420"},
          {"Anisocytosis", "1190430"}, {"Microcytosis", "1190440"}, {"Macrocytosis", "1190450"},
          {"Hypochromia", "1190460"}, {"Anemia", "1190470"}, {"Erythrocytosis", "1190480"}}},
        {"RBC Suspect",
         {{"RBC_Agglutination?", "1190490"}, {"Turbidity/HGB_Interference?", "1190500"},
          {"Iron_Deficiency?", "1190510"}, {"HGB_Defect?", "1190520"}, {"Fragments?", "1190530"},
          {"PRBC?", "1190540"}}},
        {"PLT Abnormal",
         {{"PLT_Abn_Distribution", "1190550"}, {"Thrombocytopenia", "1190560"}, {"Thrombocytosis", "1190570"}}},
        {"PLT Suspect", {{"PLT_Clumps?", "1190580"}, {"PLT_Clumps(S)?", "1190590"}}},
    };
    return groups;
}

struct Row {
    std::string testId, value, unit, flag, dateTime;
    std::string kanjyaId;
    std::size_t sample;
};

// The patient ID of a P or O record, with the command-line replacement.
std::string PatientFrom(ParseRun& run, const std::string& id)
{
    std::string t = id.empty() ? "0" : (IsNumber(id) ? ShortestNumber(id) : id);
    if (run.Ctx().settings.idEntry == "2" || !run.Ctx().patientId.empty())
        t = run.Ctx().patientId;
    return t;
}

} // namespace

void XS800iEdit(ParseRun& run)
{
    run.Defaults();
    run.line.KanjyaId.clear();
    std::vector<Row> rows;
    std::size_t sample = 0;
    int lineNo = 0;
    AstmAssembler assembler;
    AstmRecord rec;
    for (int n = 1; n < run.Input().blockCount; ++n) {
        for (const std::string& text : ReadBlockLines(run.BlockFile(n))) {
            run.RawSave(text, ++lineNo);
            if (!assembler.Feed(text, rec))
                continue;
            if (rec.type == 'P') {
                ++sample; // a patient record begins the next sample
                run.line.KanjyaId = rec.Count() >= 6 ? PatientFrom(run, RemoveAll(Trim(rec.Field(5)), "-")) : "0";
            } else if (rec.type == 'O') {
                if (rec.Count() < 5) {
                    run.line.KanjyaId = "0";
                } else if (run.line.KanjyaId == "0" || run.line.KanjyaId.empty()) {
                    std::string f = Trim(rec.Field(4));
                    std::vector<std::string> comps = Components(f, '^');
                    std::string id = comps.size() >= 4 ? Trim(comps[2]) : f;
                    for (const char* drop : {"^", "B", "M"})
                        id = RemoveAll(id, drop);
                    run.line.KanjyaId = PatientFrom(run, id);
                }
            } else if (rec.type == 'R') {
                std::vector<std::string> comps = Components(rec.Field(3), '^');
                std::string testId;
                for (std::size_t i = 0; i < comps.size() && i < 5; ++i)
                    testId += comps[i];
                rows.push_back({testId, Trim(rec.Field(4)), Trim(rec.Field(5)), Trim(rec.Field(7)),
                                Trim(rec.Field(13)), run.line.KanjyaId, sample});
            }
        }
    }
    std::string finalId = run.line.KanjyaId;
    run.OpenResultFile();
    std::size_t datedSample = static_cast<std::size_t>(-1);
    for (const Row& row : rows) {
        if (row.sample != datedSample) {
            // The first result of each sample dates all of that sample's lines.
            datedSample = row.sample;
            Columns dt(row.dateTime);
            run.line.KensaYmd = dt.Mid(1, 8);
            run.line.KensaHm = dt.Mid(9, 6);
        }
        ItemDef item{"", "", ""};
        std::string value = row.value, flag = RemoveAll(row.flag, "N"), unit = row.unit;
        std::string name = row.testId, code;
        for (const Code& c : kItems) {
            if (row.testId == c.testId)
                code = c.code;
        }
        if (code.empty()) {
            if (run.Ctx().settings.outIP == "0" || run.Ctx().settings.outIP.empty())
                continue;
            for (const IpGroup& g : IpGroups()) {
                for (std::size_t i = 0; i < g.messages.size() && code.empty(); ++i) {
                    if (row.testId == g.messages[i].testId) {
                        code = g.messages[i].code;
                        name = std::string(g.name) + "_" + std::to_string(i + 1);
                        unit.clear();
                        value = row.testId;
                        flag.clear();
                    }
                }
                if (!code.empty())
                    break;
            }
            if (code.empty())
                continue;
        }
        item = {code.c_str(), name.c_str(), unit.c_str()};
        run.line.KanjyaId = row.kanjyaId;
        value = BeginItem(run, item, value);
        flag = Trim(flag);
        if (flag == "H" || flag == "L")
            run.line.IjyoFlg = flag;
        else if (flag == ">")
            run.line.Comment = "直線性保証外";
        else if (flag == "A")
            run.line.Comment = "解析、ハードエラー";
        else if (flag == "W")
            run.line.Comment = "低信頼性";
        run.line.KensaDt = FullWidthSigns(value);
        run.WriteItem();
    }
    run.line.KanjyaId = finalId;
    run.HandOver();
}

} // namespace qz::parsers::hematology
