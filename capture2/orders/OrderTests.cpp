// The test tables of the order CSV imports: test name as the ordering system writes it -> the
// code the analyser is sent. Names are compared whole and case-sensitively; the first equal row
// wins (the chemistry table holds "FERR" twice on purpose).
#include "capture2/orders/OrderTests.h"

namespace qz::capture2 {
namespace {

// The names and codes are views of string literals, so a view taken from one of these tables stays
// valid for the whole run.
struct Row {
    std::string_view name, code;
};

// Names match byte for byte, so a Roman numeral has to be written with the same characters as in
// the order file: "Ⅱ" is one sign here, while factor eleven is the two signs "Ⅹ" and "Ⅰ". The
// codes are three-digit strings whose leading zeros count, as in "040".
constexpr Row kTests1650[] = {
    {"PT", "040"}, {"APTT", "050"}, {"Fbg", "060"}, {"TTO", "080"}, {"HpT", "090"}, {"Ⅱ", "120"}, {"Ⅴ", "150"},
    {"Ⅶ", "170"}, {"Ⅷ", "180"}, {"Ⅸ", "190"}, {"Ⅹ", "200"}, {"ⅩⅠ", "210"}, {"ⅩⅡ", "220"}, {"AT3", "300"},
    {"APL", "310"}, {"Plg", "320"}, {"BCPC", "330"}, {"+Fbg", "500"}, {"-Fbg", "520"}, {"SFDP", "600"},
    {"DD", "610"}, {"PFDP", "620"}, {"+DD", "700"}, {"+SFD", "710"}, {"+PFD", "720"},
};

// This table is read in both directions: the order import goes from name to code, and
// OrderTestNameGet goes from code to name when an order is answered. A changed name therefore
// alters both which CSV names are recognised and what the analyser is sent. Codes have to stay
// unique, because the reverse search stops at the first equal one.
constexpr Row kTests1190[] = {
    {"WBC", "1190010"}, {"RBC", "1190020"}, {"HGB", "1190030"}, {"HCT", "1190040"}, {"MCV", "1190050"},
    {"MCH", "1190060"}, {"MCHC", "1190070"}, {"PLT", "1190080"}, {"NEUT%", "1190090"}, {"LYMPH%", "1190100"},
    {"MONO%", "1190110"}, {"EO%", "1190120"}, {"BASO%", "1190130"}, {"NEUT#", "1190140"}, {"LYMPH#", "1190150"},
    {"MONO#", "1190160"}, {"EO#", "1190170"}, {"BASO#", "1190180"}, {"RDW-SD", "1190190"}, {"RDW-CV", "1190200"},
    {"PDW", "1190210"}, {"MPV", "1190220"}, {"P-LCR", "1190230"}, {"PCT", "1190240"},
};

// The chemistry and immunoassay table; its last row ("AMH") belongs to the immunoassay analyser
// only.
constexpr Row kTests1730[] = {
    {"9NACL", "951"}, {"CKNAC", "4207"}, {"A1CD2", "952"}, {"Cl", "991"}, {"A1-H2", "859"}, {"CO2-L", "3514"},
    {"A1-H3", "851"}, {"CREJ2", "4233"}, {"A1-W2", "889"}, {"CREJ2U", "4286"}, {"A1-W3", "881"},
    {"CREK", "4213"}, {"AAGP2", "3501"}, {"CREK3", "4285"}, {"ACETA", "4239"}, {"CRPLX", "4281"},
    {"ALB2", "4211"}, {"CRPNX", "4291"}, {"ALBCP", "4297"}, {"CYSC", "4296"}, {"ALBU2", "4235"},
    {"DBILV", "4214"}, {"ALPJ2", "4200"}, {"D-DI", "4295"}, {"ALTL", "4201"}, {"D-DI2", "3507"},
    {"AMIK2", "4252"}, {"DIG", "4241"}, {"AMYL2", "4202"}, {"DIGIT", "4242"}, {"AMY-P", "4203"},
    {"ETOH2", "4238"}, {"ASOX1", "4222"}, {"FERR", "4290"}, {"ASTL", "4204"}, {"FMC", "4300"}, {"AT", "4293"},
    {"GA", "3519"}, {"BMGXS・血清", "4250"}, {"GALB", "3524"}, {"BMGXU・尿", "4251"}, {"GENT2", "4245"},
    {"C3X1", "4227"}, {"GGTI2", "4229"}, {"C4X1", "4228"}, {"GLUC2", "4215"}, {"CA", "4212"}, {"GLUC3", "3518"},
    {"CA_KN", "4278"}, {"H", "993"}, {"CARB2", "4244"}, {"HAPT2", "3502"}, {"CHE2", "4232"}, {"HB-H2", "849"},
    {"CHEJ", "3522"}, {"HB-H3", "841"}, {"CHO・積水", "4267"}, {"HB-W2", "879"}, {"CKMB", "4205"}, {"HB-W3", "871"},
    {"HDL-C・協和", "4275"}, {"RFX1", "4262"}, {"HDL-C・積水", "4269"}, {"RHD3", "861"}, {"HPFDP", "4294"},
    {"RHI2", "869"}, {"I", "994"}, {"RPR", "4265"}, {"IgAX1", "4225"}, {"RPR_N", "3530"}, {"IgGX1", "4224"},
    {"RWD3", "891"}, {"IgMX1", "4226"}, {"RWI2", "899"}, {"K", "990"}, {"SALI", "3506"}, {"KL-6", "3516"},
    {"S-FE", "4263"}, {"L", "992"}, {"SI2", "2032"}, {"LACT2", "4292"}, {"SMS", "948"}, {"LAP", "4208"},
    {"SUIBC", "4264"}, {"LDH-J", "4209"}, {"TBILV", "4219"}, {"LDL-C・協和", "4276"}, {"TC・協和", "4274"},
    {"LDL-C・積水", "4270"}, {"TG・協和グリセロール値", "4273"}, {"LI", "4289"}, {"TG・積水", "4272"}, {"LIPC", "4210"},
    {"TG-J・協和JSCC値", "4282"}, {"MG", "4216"}, {"THEO2", "4247"}, {"MG-2", "3527"}, {"TOBR2", "4257"},
    {"MG-U", "4284"}, {"TP2", "4221"}, {"MGU-2", "3528"}, {"TPC3", "3505"}, {"MLHDL・協和", "4279"},
    {"TPLA", "4266"}, {"MLLDL・協和", "4280"}, {"TPU3", "3504"}, {"MMP3", "3515"}, {"TPUC3", "4234"},
    {"MMP3N", "3526"}, {"TRSF2", "3503"}, {"MPA", "3253"}, {"UA2", "4220"}, {"MYO", "4260"}, {"UN", "4277"},
    {"MYO-2", "3513"}, {"VALP2", "4248"}, {"Na", "989"}, {"VANC2", "4249"}, {"NAG", "4283"}, {"ZTT", "4261"},
    {"NAOHD", "947"}, {"ZTT_E", "4230"}, {"NAPA2", "4256"}, {"NH3L", "4217"}, {"PHNO2", "4287"},
    {"PHNO3", "4258"}, {"PHNY2", "4246"}, {"PHOS2", "4218"}, {"PREA", "4298"}, {"PROC2", "4255"},
    {"QUIN2", "4253"}, {"A-CCP", "202"}, {"FT4", "4"}, {"ACTH", "162"}, {"FT4 Ⅱ", "201"}, {"AFP Ⅱ", "50"},
    {"HBEAG", "73"}, {"A-HAV", "88"}, {"HBSAG II", "250"}, {"A-HAVIGM", "85"}, {"HBSAG-QN", "145"},
    {"A-HBC", "77"}, {"HCG STAT Ⅱ", "230"}, {"A-HBCIGM", "86"}, {"HCG-BETA Ⅱ", "148"}, {"A-HBE", "66"},
    {"hCT", "502"}, {"A-HBS", "64"}, {"HGH", "263"}, {"A-HCV", "65"}, {"HIV-Combi", "104"}, {"A-HCV Ⅱ", "286"},
    {"HVCOMPT", "111"}, {"A-TG", "133"}, {"IGE Ⅱ", "116"}, {"A-TPO", "137"}, {"IL6", "203"}, {"B12", "110"},
    {"INSULIN", "120"}, {"CA125 Ⅱ", "53"}, {"LH", "20"}, {"CA15-3 Ⅱ", "52"}, {"MYO Ⅱ", "56"}, {"CA19-9 Ⅱ", "54"},
    {"MYO-STAT Ⅱ", "163"}, {"CA72-4", "55"}, {"NSE", "155"}, {"CEA Ⅱ", "49"}, {"OSTEOC", "122"},
    {"CK-MB Ⅱ", "43"}, {"PCT", "227"}, {"CK-MB STAT Ⅱ", "118"}, {"PLGF", "83"}, {"CORT", "24"}, {"PRL Ⅲ", "14"},
    {"CPEPTID", "186"}, {"PRO-BNP Ⅱ", "91"}, {"CROSSL（β-CTx）", "127"}, {"PRO-BNP STAT Ⅱ", "173"}, {"CSA", "705"},
    {"PROG Ⅱ", "16"}, {"Cyfra", "63"}, {"ProGRP", "557"}, {"DIGO", "115"}, {"PTH", "126"}, {"E2 Ⅲ", "12"},
    {"SFLT-1", "96"}, {"FERR", "67"}, {"T3", "7"}, {"FOL Ⅲ", "205"}, {"T4 Ⅱ", "2"}, {"FPSA", "68"},
    {"TCL", "556"}, {"FSH Ⅱ", "23"}, {"TESTO Ⅱ", "216"}, {"FT3", "10"}, {"TG", "4282"}, {"FT3 Ⅲ", "195"},
    {"TG Ⅱ", "169"}, {"TNT-HS", "178"}, {"TNT-HS STAT", "107"}, {"TP1NP", "44"}, {"TPSA Ⅱ", "51"},
    {"TRAb", "266"}, {"TSH", "1"}, {"whole-PTH", "273"}, {"AMH", "113"},
};

} // namespace

// Builds a fresh table of copied strings on each call, which the caller owns. `mcd` matters only
// for "0980"; the other codes ignore it. The result keeps the row order of the constant tables,
// and OrderTestCode relies on that order when a name occurs twice.
std::vector<OrderTest> OrderTestTableOf(std::string_view code, std::string_view mcd)
{
    // Taking a pointer and a count lets one helper serve arrays of different lengths, and lets a
    // caller leave rows off the end.
    auto of = [](const Row* rows, std::size_t n) {
        std::vector<OrderTest> t;
        t.reserve(n);
        for (std::size_t i = 0; i < n; ++i) t.push_back({std::string(rows[i].name), std::string(rows[i].code)});
        return t;
    };
    if (code == "1650") return of(kTests1650, std::size(kTests1650));
    if (code == "1190") return of(kTests1190, std::size(kTests1190));
    // The count is one short so that "AMH" is left out for 1660. The cut goes by position: a row
    // added below "AMH" would be the one dropped, and "AMH" would then be accepted for 1660, so
    // new shared rows belong above it.
    if (code == "1660") return of(kTests1730, std::size(kTests1730) - 1);
    if (code == "1730") return of(kTests1730, std::size(kTests1730));
    // The single row is built at run time because its code starts with the caller's instrument
    // code: an `mcd` of "0980" gives "0980010", the same code that OrderTestNameGet turns back
    // into "HbA1c".
    if (code == "0980") return {OrderTest{"HbA1c", std::string(mcd) + "010"}};
    return {};
}

// Scans from the top and stops at the first equal name, so with the chemistry table "FERR" gives
// "4290" and the later row with "67" is not reached. The returned view points into `table`, so the
// table must outlive it and stay unmodified while it is used; a table passed as a temporary would
// leave the view dangling.
std::string_view OrderTestCode(const std::vector<OrderTest>& table, std::string_view name)
{
    for (const OrderTest& t : table)
        if (t.name == name) return t.code;
    return {};
}

// The reverse look-up behind the Name elements in OrderLookups.cpp. It reads the constant rows
// directly instead of building a table, so the view it returns does not depend on any caller's
// object.
std::string_view OrderTestNameGet(std::string_view itemCode)
{
    for (const Row& t : kTests1190)
        if (t.code == itemCode) return t.name;
    // HbA1c has no constant table, so its one code is matched here. Unlike the import row, it is
    // fixed and does not follow `mcd`.
    if (itemCode == "0980010") return "HbA1c";
    return {};
}

} // namespace qz::capture2
