// The OMRON exchange folders: the spot-check system (2160, UTF-8 XML data files announced by index
// files in PVITL/DATA and PVITL/INDEX) and DPNCheck (2170, UTF-16 XML results in "external" with
// PDF reports in "datastore/reports"). Both are read by searching their text for fixed tags.
#include "capture/common/BlockFile.h"
#include "capture/common/CaptureLog.h"
#include "capture/common/ResultFile.h"
#include "capture/parsers/ImportCycle.h"
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/vitals/LinkFolderText.h"
#include "capture/parsers/vitals/VitalsParsers.h"

namespace qz::parsers::vitals {

namespace fs = std::filesystem;

namespace {

bool Has(const std::string& line, std::string_view text) { return line.find(text) != std::string::npos; }

// One patient block of a spot-check data file: its patient and its lines, in file order. The lines
// are kept until the whole file has been read, so that a broken file hands nothing over.
struct SpotBlock {
    std::string kanjyaId;
    std::vector<CurrentLine> lines;
};

// What one spot-check data file holds, or why it cannot be imported.
struct SpotFile {
    std::vector<SpotBlock> blocks;
    std::string fault;
};

// "YYYY/MM/DD hh:mm:ss" and "YYYY-MM-DDThh:mm:ss": the date from the first ten characters, the time
// from the last eight.
void SendTime(CurrentLine& line, const std::string& text)
{
    const Columns s(Trim(ReplaceAll(ReplaceAll(text, "</SendDateTime>", ""), "<SendDateTime>", "")));
    line.KensaYmd = Trim(RemoveAll(RemoveAll(s.Mid(1, 10), "/"), "-"));
    line.KensaHm = Trim(RemoveAll(s.Len() >= 8 ? s.From(s.Len() - 7) : s.Text(), ":"));
}

// The status of a glucose or ketone value, from one of the two lines behind it.
void SpotStatus(CurrentLine& line, const std::vector<std::string>& pieces, std::size_t at)
{
    for (std::size_t n = at + 1; n <= at + 2 && n < pieces.size(); ++n) {
        if (!Has(pieces[n], "<Status>"))
            continue;
        const std::string status = Between(Trim(pieces[n]), "<Status>", "</Status>");
        line.IjyoFlg = status == "1" ? "H" : status == "2" ? "L" : "";
        return;
    }
}

SpotFile ReadSpotFile(ParseRun& run, const std::string& text)
{
    struct Section {
        const char* open;
        const char* close;
        bool on = false;
    };
    Section nibp{"<NIBP>", "</NIBP>"}, spo2{"<SpO2>", "</SpO2>"}, temp{"<Temp>", "</Temp>"},
        height{"<Height>", "</Height>"}, weight{"<Weight>", "</Weight>"},
        glucose{"<BloodGlucose>", "</BloodGlucose>"}, ketone{"<Ketone>", "</Ketone>"};
    Section* sections[] = {&nibp, &spo2, &temp, &height, &weight, &glucose, &ketone};

    SpotFile out;
    CurrentLine line = run.line;
    // A file without its send time is dated by the day of its import, never by another file.
    line.KensaYmd = run.Ctx().Now().Ymd();
    line.KensaHm = "000000";
    line.More = {""};
    bool vitals = false, inBlock = false;
    std::string unit;
    const std::vector<std::string> pieces = TagPieces(text);
    for (std::size_t n = 0; n < pieces.size(); ++n) {
        const std::string& piece = pieces[n];
        const std::string t = Trim(piece);
        line.IjyoFlg.clear();
        line.KijyunFrom.clear();
        line.KijyunTo.clear();
        if (Has(piece, "<Data Type=Vitals>"))
            vitals = true;
        if (!vitals)
            continue;
        if (Has(piece, "<Patient ID=")) {
            if (inBlock) {
                out.fault = "患者ブロックが閉じていません";
                return out;
            }
            inBlock = true;
            out.blocks.emplace_back();
            const std::string id = Trim(RemoveAll(ReplaceAll(piece, "<Patient ID=", ""), ">"));
            std::string kanjya = id.empty() ? "0" : IsNumber(id) ? ShortestNumber(id) : id;
            if (run.CommandLinePatientApplies())
                kanjya = run.Ctx().patientId;
            line.KanjyaId = kanjya;
            out.blocks.back().kanjyaId = kanjya;
        }
        if (Has(piece, "/Patient")) {
            if (!inBlock) {
                out.fault = "患者ブロックの外に /Patient があります";
                return out;
            }
            inBlock = false;
        }
        if (Has(piece, "<SendDateTime>"))
            SendTime(line, piece);
        for (Section* s : sections)
            if (Has(piece, s->close))
                s->on = false;
            else if (Has(piece, s->open))
                s->on = true;

        const ItemDef* found = nullptr;
        std::string value;
        auto take = [&](const ItemDef& item, std::string v) {
            found = &item;
            value = std::move(v);
        };
        static constexpr ItemDef kSys{"2160010", "SYS", ""}, kDia{"2160020", "DIA", ""}, kPulse{"2160030", "脈拍", ""},
            kSpo2{"2160040", "SpO2", ""}, kTemp{"2160050", "体温", ""}, kHeight{"2160060", "身長", ""},
            kWeight{"2160070", "体重", ""}, kGlucose{"2160080", "血糖", "mg/dL"}, kKetone{"2160090", "ケトン体", "mmol/L"};
        auto unitRule = [&](const char* opener) {
            if (Has(piece, opener))
                unit = Between(t, opener, ">");
        };
        auto closedValue = [&](const char* closer, const ItemDef& item) {
            if (Has(piece, closer)) {
                const std::size_t gt = t.find('>');
                const std::size_t end = t.find(closer);
                take(item, Trim(gt < end ? t.substr(gt + 1, end - gt - 1) : std::string()));
            }
        };
        if (nibp.on) {
            unitRule("<SYS Unit=");
            closedValue("</SYS>", kSys);
            unitRule("<DIA Unit=");
            closedValue("</DIA>", kDia);
        }
        if (spo2.on) {
            if (Has(piece, "<Value>")) {
                take(kSpo2, Between(t, "<Value>", "</Value>"));
                unit.clear();
            }
            if (Has(piece, "<PR>")) {
                take(kPulse, Between(t, "<PR>", "</PR>"));
                unit.clear();
            }
        }
        for (auto [section, item] : {std::pair{&temp, &kTemp}, {&height, &kHeight}, {&weight, &kWeight}})
            if (section->on) {
                unitRule("<Value Unit=");
                closedValue("</Value>", *item);
            }
        for (auto [section, item] : {std::pair{&glucose, &kGlucose}, {&ketone, &kKetone}})
            if (section->on && Has(piece, "<Value>")) {
                take(*item, Between(t, "<Value>", "</Value>"));
                unit = item->unit;
                SpotStatus(line, pieces, n);
            }
        if (!found)
            continue;
        if (!inBlock) {
            out.fault = "患者ブロックの外に測定値があります";
            return out;
        }
        line.KensaCd = found->code;
        line.KensaName = found->name;
        line.Tani = unit;
        line.KensaDt = FullWidthSigns(value);
        out.blocks.back().lines.push_back(line);
    }
    if (inBlock)
        out.fault = "患者ブロックが閉じていません";
    return out;
}

// Moves an input into `folder` under its own name, replacing an older one; false when it stayed.
// The bytes are taken from where the cycle holds them (its claimed name).
bool MoveInto(ParseRun& run, const ImportCycle& cycle, const fs::path& input, const fs::path& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    fs::remove(folder / input.filename(), ec);
    ec = MoveFileTo(cycle.OnDisk(input), folder / input.filename());
    if (ec)
        ImportError(run, capture::FileStepFailed(capture::kStepMove, input, ec.message(), folder));
    return !ec;
}

} // namespace

void OmronSpotCheckEdit(ParseRun& run)
{
    const fs::path inData = run.Ctx().settings.inData;
    if (inData.empty()) {
        ImportCycle unset(run, "*.idx", ImportCycle::Walk::FolderOnly); // says once that InData is not set
        return;
    }
    const fs::path pvitl = inData / "PVITL";
    const fs::path dataFolder = pvitl / "DATA", indexFolder = pvitl / "INDEX";
    for (const fs::path& folder : {dataFolder / "OK_DATA", dataFolder / "NG_DATA", indexFolder / "OK_INDEX",
                                   indexFolder / "NG_INDEX", pvitl / "LOG" / "OK_LOG", pvitl / "LOG" / "NG_LOG"}) {
        std::error_code ec;
        fs::create_directories(folder, ec);
    }
    ImportCycle cycle(run, indexFolder, "*.idx", ImportCycle::Walk::FolderOnly, ImportCycle::kReport, {dataFolder},
                      ImportCycle::EmptyInput::Marker);
    run.Defaults();
    // The pass ends with one closing line naming the patient and entry key set last.
    run.CloseFilesQuietly();
    int number = 0;
    for (const fs::path& index : cycle.Ready()) {
        const auto data = FileNamed(dataFolder, index.stem().string(), "xml");
        if (!data) {
            // The index stays and is looked at again at every tick: its data file may yet come.
            cycle.HoldBack(index, "データファイルなし: ");
            continue;
        }
        if (!cycle.CompanionReady(*data))
            continue; // still being written: the pair waits for the next tick
        run.RawSaveFile(*data, ++number, "xml");
        const std::optional<std::string> text = ReadText(cycle.OnDisk(*data), TextCode::Xml);
        if (!text) {
            cycle.Unreadable(*data); // both stay, to be read at a later tick
            continue;
        }
        const SpotFile file = ReadSpotFile(run, *text);
        if (!file.fault.empty()) {
            // Set aside where the exchange tree keeps failures, with the reason in the log.
            run.LogLine("取込不可(" + file.fault + ") " + index.filename().string() + " -- ");
            if (MoveInto(run, cycle, *data, dataFolder / "NG_DATA"))
                MoveInto(run, cycle, index, indexFolder / "NG_INDEX");
            continue;
        }
        // One result file per patient block; a block without a measurement is handed over empty.
        for (const SpotBlock& block : file.blocks) {
            run.OpenResultFile();
            run.line.KanjyaId = block.kanjyaId;
            for (const CurrentLine& l : block.lines) {
                run.line = l;
                run.WriteItem();
            }
        }
        // The data file goes to OK_DATA once its results are over, then its index to OK_INDEX: both
        // in the one hand-over, which a restart finishes, so that the pair is never taken twice.
        cycle.MoveWith(index, indexFolder / "OK_INDEX");
        cycle.HandOverAndMove(*data, dataFolder / "OK_DATA", false, EmptyFile::HandOver);
    }
    if (number > 0)
        run.ClosingLine();
}

void DPNCheckEdit(ParseRun& run)
{
    const fs::path inData = run.Ctx().settings.inData;
    const fs::path xmlFolder = inData / "external", pdfFolder = inData / "datastore" / "reports";
    const fs::path done = inData / "QZ_Varnet";
    std::error_code ec;
    for (auto [folder, what] : {std::pair{xmlFolder, "XMLフォルダなし -- ("}, {pdfFolder, "PDFフォルダなし -- ("}})
        if (inData.empty() || !fs::is_directory(folder, ec)) {
            // Said at every pass while the folder is missing: the system's folders come back on
            // their own (a share that reconnects), and the log shows until when they were away.
            run.LogLine(what + folder.string() + ") ");
            return;
        }
    ImportCycle cycle(run, xmlFolder, "*.xml", ImportCycle::Walk::FolderOnly, ImportCycle::kReport, {pdfFolder});
    run.Defaults();
    run.line.More = {""};
    // The pass ends with one closing line naming the patient and entry key set last; an empty
    // result file deleted still says so itself.
    run.CloseFilesQuietly();
    int number = 0;
    for (const fs::path& xml : cycle.Ready()) {
        const auto pdf = FileNamed(pdfFolder, xml.stem().string(), "pdf");
        if (pdf && !cycle.CompanionReady(*pdf))
            continue; // the report is still being written: the pair waits for the next tick
        run.RawSaveFile(xml, ++number, "xml");
        const auto text = ReadText(cycle.OnDisk(xml), TextCode::Utf16);
        if (!text) {
            cycle.Quarantine(xml, "読込不可");
            continue;
        }
        // The report is copied beside the results before the lines naming it go over; a file that
        // could not be read leaves no copy behind.
        run.line.GazouFile.clear();
        if (pdf) {
            const capture::NameResult side = capture::ResultAttachName(run.Ctx(), run.Ctx().jyusinDataPath2, "0");
            if (CopyAttachment(run, *pdf, side.path, side.error))
                run.line.GazouFile = side.path.string();
            else if (IsPlainFile(run.Cycle() ? run.Cycle()->OnDisk(*pdf) : *pdf))
                continue;
            // else set aside as no report at all: the results go over without it
        }
        run.OpenResultFile();
        // Every file starts without a leg, item, patient or date of another file.
        run.line.KensaYmd = run.Ctx().Now().Ymd();
        run.line.KensaHm = "000000";
        run.line.KanjyaId = "0";
        run.ApplyCommandLinePatient();
        enum class Leg { None, Left, Right } leg = Leg::None;
        bool record = false;
        for (const std::string& piece : TagPieces(*text)) {
            const std::string t = Trim(piece);
            if (Has(piece, "</DPNCheckRecord>"))
                record = false;
            else if (Has(piece, "<DPNCheckRecord>"))
                record = true;
            if (!record)
                continue;
            if (Has(piece, "<MSH Date=")) {
                const Columns s(Trim(ReplaceAll(piece, "<MSH Date=", "")));
                run.line.KensaYmd = Trim(RemoveAll(RemoveAll(s.Mid(1, 10), "/"), "-"));
                run.line.KensaHm = Trim(RemoveAll(s.Mid(12, 8), ":"));
            }
            if (Has(piece, "<PID Date-of-birth="))
                run.SetPatientId(Has(piece, "ID=") ? RemoveAll(piece.substr(piece.find("ID=") + 3), ">") : "");
            if (Has(piece, "<OBX Status=")) {
                if (Has(piece, "Site=Left leg"))
                    leg = Leg::Left;
                if (Has(piece, "Site=Right leg"))
                    leg = Leg::Right;
            }
            static constexpr struct {
                const char* opener;
                ItemDef left, right;
            } kValues[] = {{"<Amplitude Units=", {"2170040", "AMP-Left", ""}, {"2170020", "AMP-Right", ""}},
                           {"<ConductionVelocity Units=", {"2170030", "CV-Left", ""}, {"2170010", "CV-Right", ""}}};
            for (const auto& v : kValues) {
                if (!Has(piece, v.opener))
                    continue;
                run.line.Tani = Between(t, v.opener, "Value=");
                // A value before any leg is named belongs to no item: it is not written.
                if (!Has(piece, "Value=") || leg == Leg::None)
                    continue;
                const ItemDef& item = leg == Leg::Left ? v.left : v.right;
                run.line.KensaCd = item.code;
                run.line.KensaName = item.name;
                run.line.KensaDt = FullWidthSigns(Between(t, "Value=", "/>"));
                run.WriteItem();
            }
        }
        // A report whose file gave no line is named by none: it does not stay behind.
        if (run.LinesInFile() == 0 && !run.line.GazouFile.empty())
            RemoveInput(run, run.line.GazouFile);
        cycle.HandOverAndMove(xml, done, true, EmptyFile::Delete);
    }
    if (number > 0)
        run.ClosingLine();
}

} // namespace qz::parsers::vitals
