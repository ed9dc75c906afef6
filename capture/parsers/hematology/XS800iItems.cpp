#include "capture/parsers/hematology/XS800iItems.h"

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

} // namespace

bool FindXsItem(const std::string& testId, bool messages, XsItem& item)
{
    for (const Code& c : kItems) {
        if (testId == c.testId) {
            item = {c.code, testId, false};
            return true;
        }
    }
    if (!messages)
        return false;
    for (const IpGroup& g : IpGroups()) {
        for (std::size_t i = 0; i < g.messages.size(); ++i) {
            if (testId == g.messages[i].testId) {
                item = {g.messages[i].code, std::string(g.name) + "_" + std::to_string(i + 1), true};
                return true;
            }
        }
    }
    return false;
}

void XsFlag(const std::string& flag, std::string& ijyoFlg, std::string& comment)
{
    const std::string f = Trim(RemoveAll(flag, "N"));
    if (f == "H" || f == "L")
        ijyoFlg = f;
    else if (f == ">")
        comment = "直線性保証外";
    else if (f == "A")
        comment = "解析、ハードエラー";
    else if (f == "W")
        comment = "低信頼性";
}

} // namespace qz::parsers::hematology
