// Fujifilm DRI-CHEM FDC3030 (0160): one transmission over several blocks, a header and items
// framed by ESC, VT and TAB.
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"

namespace qz::parsers::chemistry {

namespace {

constexpr char kEsc = '\x1b';
constexpr char kVt = '\x0b';

std::vector<std::string> Prepared(const std::string& text)
{
    std::vector<std::string> f = Split(ReplaceAll(Trim(text), "\t", ","), ',');
    f.resize(std::max<std::size_t>(f.size(), 5));
    return f;
}

const char* const kNames[] = {"GGT-PS", "GOT-PS",  "GPT-PS",   "CPK-PS", "LDH-PS",  "ALP-PS",  "LAP-PS",
                              "AMYL-PS", "GLU-PS", "GLU-WS",   "BUN-PS", "CRE-PS",  "UA-PS",   "TCHO-PS",
                              "HDL-C-PS", "TG-PS", "TBIL-PS",  "Ca-PS",  "IP-PS",   "TP-PS",   "ALB-PS",
                              "NH3-PS", "CRP-SS",  "AST-PS",   "ALT-PS"};

} // namespace

void FDC3030Edit(ParseRun& run)
{
    run.Defaults();
    std::string text;
    // The receive routine numbers this analyser's blocks from 1 in four digits: "c160_0001.txt".
    for (const Block& block : ReadBlocks(run, 1, run.Input().blockCount, "txt", 4))
        if (!block.lines.empty())
            text += block.lines.back();
    if (text.empty())
        return; // nothing received: no file, nothing logged
    run.OpenResultFile();
    // The code of the last character, as the error lines name it.
    const std::string last = std::to_string(static_cast<unsigned char>(text.back()));
    const std::string h0 = "通信データ異常です(H-0000)。一旦終了します。制御コード=" + last;
    const std::string h1 = "通信データ異常です(H-0001)。一旦終了します。制御コード=" + last;
    const std::size_t vt1 = text.find(kVt, 1);
    const std::size_t vt2 = vt1 == std::string::npos ? std::string::npos : text.find(kVt, vt1 + 1);
    if (text[0] != kEsc) {
        run.WriteErrorLine(h1);
    } else if (vt1 == std::string::npos || vt1 + 1 >= text.size()) {
        run.WriteErrorLine(h0);
    } else if (vt2 == std::string::npos || vt2 + 1 >= text.size()) {
        run.WriteErrorLine(h1);
    } else {
        std::vector<std::string> header = Prepared(text.substr(vt1 + 1, vt2 - vt1 - 1));
        run.line.KensaYmd = RemoveAll(RemoveAll("20" + Trim(header[0]), "-"), "/");
        run.SetPatientId(RemoveAll(header[2], "ID="));
        struct Item {
            std::string name, unit, value;
        };
        std::vector<Item> items;
        bool broken = false;
        // An item starts six characters after the VT or ESC before it and ends before the next ESC.
        for (std::size_t mark = vt2; mark + 10 <= text.size();) {
            const std::size_t start = mark + 6;
            const std::size_t esc = text.find(kEsc, start);
            if (esc == std::string::npos || esc + 1 >= text.size()) {
                broken = true;
                break;
            }
            std::vector<std::string> f = Prepared(text.substr(start, esc - start));
            // Name and unit are taken as sent; only the value passes the value rule's trim.
            items.push_back({f[1], RemoveAll(f[3], "="), Trim(f[4])});
            mark = esc;
        }
        if (broken) {
            run.WriteErrorLine(h1);
        } else {
            for (const Item& item : items) {
                run.line.KensaName = item.name;
                run.line.KensaCd = CodeFromList(item.name, kNames, "0160", 10);
                run.line.Tani = item.unit;
                run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(item.value));
                run.WriteItem();
            }
        }
    }
    run.HandOver();
}

} // namespace qz::parsers::chemistry
