// Tomey FT-1000 tonometer CSV files (2710): the pressures of each eye, average and three
// readings, and a comment line with the time of the measurement.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/eye/EyeParsers.h"
#include "capture/parsers/eye/EyeText.h"
#include "capture/parsers/eye/JoiaRefKm.h"
#include "capture/parsers/eye/TomeyImport.h"
#include "base/foundation/NumberText.h"
#include "base/foundation/Text.h"

#include <optional>
#include <map>

namespace qz::parsers::eye {

namespace {

constexpr std::string_view kKeys[] = {"[PT_ID]", "[ST_DT]", "[ST_TM]", "[MC_NM]", "[FM_IF]",  "[EXAM_NO]",
                                      "[N_R]",   "[IOP_R]", "[AVG_R]", "[N_L]",   "[IOP_L]", "[AVG_L]"};

// Readings past the twentieth are kept out of the value, as readings 4 to 20 are.
constexpr int kReadings = 20;

} // namespace

void FT1000Edit(ParseRun& run)
{
    ImportTomeyCsv(run, kKeys, [&](const std::vector<BracketLine>& lines, const std::filesystem::path&) {
        std::map<int, std::string> right, left;
        int past = 0, below = 0;
        for (const BracketLine& l : lines) {
            const std::string_view key = kKeys[l.key];
            const bool r = key.ends_with("_R]");
            std::map<int, std::string>& table = r ? right : left;
            // The tonometer writes a value after each of these keys too: one without is no file of it.
            if (const std::optional<std::string> fault = TomeyHeaderFault(key, l, false, {"[MC_NM]", "[FM_IF]", "[EXAM_NO]"}))
                return CsvDone{fault};
            if (TomeyHeader(run, key, l, false))
                continue;
            if (key == "[EXAM_NO]")
                run.line.KentaiNo = Mask0(qz::Trim(l.Element(1)), 6);
            else if ((key == "[IOP_R]" || key == "[IOP_L]") && l.Has(2)) {
                // The reading's number is any numeric text, taken as a whole number ("1.0", "+1"), a
                // half to the even one as the platform's conversion does ("0.5" is the average's place).
                const std::string no = qz::Trim(l.Element(1));
                if (!IsNumber(no))
                    continue;
                const double raw = qz::CStrtod(no.c_str());
                const std::optional<int> number = qz::RoundToEven(raw);
                if (number ? *number < 0 : raw < 0)
                    ++below;
                else if (!number || *number > kReadings)
                    ++past;
                else
                    table[*number] = qz::Trim(l.Element(2));
            } else if ((key == "[AVG_R]" || key == "[AVG_L]") && l.Has(1))
                table[0] = qz::Trim(l.Element(1));
        }
        if (past > 0)
            run.LogLine("測定番号" + std::to_string(kReadings) + "を超える測定値" + std::to_string(past) +
                        "件は出力しません -- ");
        if (below > 0)
            run.LogLine("測定番号が0未満の測定値" + std::to_string(below) + "件は出力しません -- ");
        run.OpenResultFile();
        WritePressures(run, right, left, true);
        return CsvDone{};
    });
}

} // namespace qz::parsers::eye
