// SL-4720 densitometry analyser (1180): one ENQ..EOT reception of H, X, Y and Z records (records
// longer than a frame come in ETB frames) becomes one result file, one line per test item.
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/rapidtest/RapidTestParsers.h"

#include <filesystem>
#include <string_view>

namespace qz::parsers::rapidtest {

namespace {

struct Sl4720Item {
    const char* received;
    const char* code;
    const char* name;
};

constexpr Sl4720Item kItems[] = {
    {"ITEM01-A", "1180010", "CRP"},
    {"ITEM02-A", "1180020", "FluA"},
    {"ITEM02-B", "1180030", "FluB"},
    {"ITEM16-A", "1180020", "FluA"},
    {"ITEM16-B", "1180030", "FluB"},
    {"ITEM52-A", "1180040", "FluA"},
    {"ITEM52-B", "1180050", "FluB"},
    {"ITEM03-A", "1180060", "StrepA"},
    {"ITEM21-B", "1180070", "アレルゲン(ランパク)"},
    {"ITEM22-B", "1180080", "アレルゲン(ランオウ)"},
    {"ITEM23-B", "1180090", "アレルゲン(オボムコイド)"},
    {"ITEM24-B", "1180100", "アレルゲン(ミルク)"},
    {"ITEM25-B", "1180110", "アレルゲン(コムギ)"},
    {"ITEM26-B", "1180120", "アレルゲン(ヤケヒョウヒダニ)"},
    {"ITEM27-B", "1180130", "アレルゲン(ネコフケ)"},
    {"ITEM28-B", "1180140", "アレルゲン(スギ)"},
};

struct Item {
    std::string name, mark, result;
    bool cut = false; // a record of it never got its continuation: it does not go over
};

bool Has(const std::string& s, const char* what) { return s.find(what) != std::string::npos; }
bool Begins(const std::string& s, const char* what) { return s.rfind(what, 0) == 0; }

// The datum of a Z record: field 3 without the key it begins with, every "^" and `drop`. Only the
// leading key goes, so a datum that holds the key's letters (a patient "ID007") keeps them.
std::string Datum(const std::string& field, std::string_view key, std::string_view drop = {})
{
    std::string out = RemoveAll(field.substr(key.size()), "^");
    return drop.empty() ? out : RemoveAll(out, drop);
}

// The block file that holds the X record opening the measurement message; 0 when none does.
int MessageStart(ParseRun& run)
{
    const int last = run.Input().blockCount - 1;
    for (int n = 1; n <= last; ++n) {
        // Only looked at for the message's start mark, nothing of it stored: the reading below
        // checks every byte of the message's lines (and refuses a line that does not decode) once.
        for (const std::string& line : BlockLinesUnchecked(run.BlockFile(n))) {
            const std::vector<std::string> f = Split(line, '|');
            if (f.size() >= 3 && !f[0].empty() && f[0].back() == 'X' && Has(f[2], "INTERNAL_INFO"))
                return n;
        }
    }
    return 0;
}

} // namespace

void SL4720Edit(ParseRun& run)
{
    const int start = MessageStart(run);
    if (start == 0)
        return;
    // The message is one sample: its measurement data (date, time, patient) and its items hang
    // together on it. A record of it that was refused (kept raw, with an error file of its own)
    // takes the sample's items with it, so that none goes over under no patient or under the name
    // of the item before.
    const std::size_t droppedBefore = run.LinesDropped();
    std::vector<std::string> lines;
    for (int n = start; n < run.Input().blockCount; ++n) {
        const std::filesystem::path file = run.BlockFile(n);
        std::error_code ec;
        if (!std::filesystem::exists(file, ec))
            continue;
        run.RawSaveFile(file, n, "txt");
        for (std::string& line : ReadBlockLines(file, run))
            lines.push_back(std::move(line));
    }

    // Date, time and patient come from this message alone: a message without them leaves them empty.
    run.Defaults();
    run.line.KensaYmd.clear();
    run.line.KensaHm.clear();
    run.line.KanjyaId.clear();
    run.OpenResultFile();
    std::vector<Item> items;
    std::string section, error;
    // A record whose ETB continuation never came is kept raw with a log line by the assembler. What
    // hangs on it goes with it: a datum of an item takes that item; the head of an item takes only
    // the data under it (the item before it is whole); anything else, the whole sample (its date,
    // time or patient may be the part that was lost). Data after it belongs to no section until
    // the next section head.
    AstmAssembler frames(run);
    bool sampleCut = false;
    const auto takeCut = [&](std::size_t cutBefore) {
        if (frames.CutRecords() == cutBefore)
            return;
        const std::string& cut = frames.LastCut();
        const std::size_t bar = cut.find('|');
        const char type = bar != std::string::npos && bar > 0 ? cut[bar - 1] : '\0';
        if (type == 'Z' && Begins(section, "ITEM_INFO") && !items.empty())
            items.back().cut = true;
        else if (type != 'Y' || !Has(cut, "ITEM_INFO"))
            sampleCut = true;
        section.clear();
    };
    for (const std::string& line : lines) {
        AstmRecord r;
        const std::size_t cutBefore = frames.CutRecords();
        const bool complete = frames.Feed(line, r);
        takeCut(cutBefore);
        if (!complete || r.Count() == 0)
            continue;
        const std::string& f3 = r.Field(3);
        if (r.type == 'H') {
            if (r.Count() < 5)
                error = "測定ヘッダーエラー(H)。";
            else if (!Has(r.Field(5), "SL-4720"))
                error = "測定種別エラー。str=" + Trim(r.Field(5));
        } else if (r.type == 'X') {
            if (r.Count() < 3)
                error = "測定時内部情報通知イベントレコードエラー(X)。";
            else if (!Has(f3, "INTERNAL_INFO") && !Has(f3, "INFORMATION"))
                error = "イベント無効(X)。str=" + Trim(f3);
        } else if (r.type == 'Y' && r.Count() < 3) {
            // A section head without its name: it is refused, and the data under it with it.
            run.Refused("Y レコードにセクション名がありません");
            section.clear();
        } else if (r.type == 'Y') {
            section = f3;
            if (Has(section, "ITEM_INFO"))
                items.emplace_back();
        } else if (r.type == 'Z') {
            if (r.Count() < 3) {
                error = "測定ヘッダーエラー(Z)。";
            } else if (Begins(section, "MEAS_INFO")) {
                if (Begins(f3, "S_DATE"))
                    run.line.KensaYmd = Datum(f3, "S_DATE", "-");
                else if (Begins(f3, "S_TIME"))
                    run.line.KensaHm = Datum(f3, "S_TIME", ":") + "00";
                else if (Begins(f3, "ID"))
                    run.line.KanjyaId = Trim(Datum(f3, "ID"));
            } else if (Begins(section, "ITEM_INFO") && !items.empty()) {
                if (Begins(f3, "ITEM_NAME"))
                    items.back().name = Datum(f3, "ITEM_NAME");
                else if (Begins(f3, "RSLT"))
                    items.back().result = Datum(f3, "RSLT");
                else if (Begins(f3, "MARK"))
                    items.back().mark = Datum(f3, "MARK");
            }
        }
        if (!error.empty())
            break;
    }
    if (error.empty()) {
        const std::size_t cutBefore = frames.CutRecords();
        frames.Finish();
        takeCut(cutBefore);
    }

    if (!error.empty()) {
        run.WriteErrorLine(error);
    } else if (run.LinesDropped() == droppedBefore && !sampleCut) {
        for (const Item& item : items) {
            if (item.cut)
                continue;
            run.line.KensaCd = item.name;
            run.line.KensaName = item.name;
            for (const Sl4720Item& row : kItems)
                if (item.name == row.received) {
                    run.line.KensaCd = row.code;
                    run.line.KensaName = row.name;
                    break;
                }
            // The analyser's "<" goes with the upper limit and ">" with the lower, as it reports them.
            run.line.IjyoFlg = item.mark == "<" ? "H" : item.mark == ">" ? "L" : "";
            run.line.Comment = item.mark == "<" ? "測定範囲上限" : item.mark == ">" ? "測定範囲下限" : "";
            run.line.KensaDt = FullWidthSigns(item.result);
            run.WriteItem();
        }
    }
    run.HandOver();
}

} // namespace qz::parsers::rapidtest
