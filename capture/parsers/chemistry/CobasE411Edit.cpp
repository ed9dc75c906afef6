// Roche cobas e411 immunoassay analyser (1730): the frames of a reception in block files, joined
// into one message of ASTM records; test numbers named through the site's table.
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ParseFrame.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"

#include <algorithm>
#include <optional>

#include "capture/common/StartTables.h"

namespace qz::parsers::chemistry {

namespace {

// A block file's bytes without the single byte 0xA0 the analyser puts into patient IDs (the
// second byte of a double-byte character stays).
std::string BytesWithoutA0(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        if (lead && i + 1 < bytes.size()) {
            out += bytes[i];
            out += bytes[++i];
        } else if (c != 0xA0) {
            out += bytes[i];
        }
    }
    return out;
}

// The text a block's frames carry: what follows STX and the frame number up to ETX or the last
// ETB, the seams of frames continued within the block taken out; a text without STX is taken whole
// (up to ETX/ETB). `continues` tells that the last frame ended in ETB. The LFs of line ends go; one
// inside a frame's record stays, for the reading to refuse an identifier holding it.
std::string FrameText(std::string text, bool& continues)
{
    text = text.find('\x02') == std::string::npos ? RemoveAll(RemoveAll(text, "\r\n"), "\n") : WithoutLineFeedsInFrames(text);
    if (std::size_t stx = text.find('\x02'); stx != std::string::npos) {
        text.erase(0, stx + 1);
        if (!text.empty() && text[0] >= '0' && text[0] <= '7')
            text.erase(0, 1);
    }
    continues = CloseSeams(text);
    if (std::size_t end = text.find('\x03'); end != std::string::npos)
        text.erase(end);
    return text;
}

struct Result {
    std::string test, value, unit, low, high, flag;
    std::string patient, ymd, hm, sample;
    int order = 0; // the order record it follows (0: none)
};

const FlagRow kFlags[] = {{"L", "L", ""}, {"H", "H", ""}, {"<", "L", "測定範囲以下"}, {">", "H", "測定範囲異常"},
                          {"A", "", "異常"}};

} // namespace

void CobasE411Edit(ParseRun& run)
{
    run.Defaults();
    run.line.KensaYmd.clear();
    // The frame marks (STX, ETB, ETX, CR, LF) are never the second byte of a Shift_JIS character:
    // a record is joined from its frames' bytes first, then read with every byte checked. A record
    // holding a byte that is not Shift_JIS is refused whole (the frames joined to it included) and
    // takes the records that hang on it; the samples around it go over.
    std::string message, record;
    auto take = [&] {
        for (std::size_t at = 0; at <= record.size();) {
            const std::size_t end = std::min(record.find('\r', at), record.size());
            if (end > at) {
                if (std::optional<std::string> text = run.CheckedLine(std::string_view(record).substr(at, end - at)))
                    message += *text + '\r';
            }
            at = end + 1;
        }
        record.clear();
    };
    for (int n = 1; n <= run.Input().blockCount - 1; ++n) {
        const std::filesystem::path file = run.BlockFile(n);
        std::string bytes;
        if (!ReadFileBytes(file, bytes))
            continue;
        run.RawSaveFile(file, n, "txt");
        bool continues = false;
        record += FrameText(BytesWithoutA0(bytes), continues);
        if (!continues)
            take(); // a final frame ends its record
    }
    take();

    std::vector<Result> results;
    // Results before any order record carry no patient: the command line's patient is applied by
    // an order record only.
    std::string patient, ymd, hm, sample = "000000";
    int order = 0;
    for (const std::string& piece : Split(message, '\r')) {
        for (const std::string& rec : Split(piece, '\x02')) {
            if (rec.empty())
                continue;
            std::vector<std::string> f = Split(rec, '|');
            f.resize(std::max<std::size_t>(f.size(), 12));
            const char type = f[0].empty() ? '\0' : f[0].back();
            if (type == 'O') {
                run.SetPatientId(RemoveAll(RemoveAll(Trim(f[2]), "^"), "・"));
                patient = run.line.KanjyaId;
                ++order;
                sample = SampleNo6(Components(f[3], '^').front());
                const std::string when = f[6];
                ymd = Left(when, 8);
                hm = Mid(when, 9, 6);
            } else if (type == 'R') {
                Result r;
                std::vector<std::string> test = Components(f[2], '^');
                r.test = test.size() >= 4 ? Trim(test[3]) : std::string();
                r.value = Trim(f[3]);
                r.unit = Trim(f[4]);
                std::vector<std::string> range = Components(Trim(f[5]), '^');
                if (range.size() >= 2) {
                    r.low = range[0];
                    r.high = range[1];
                }
                r.flag = Trim(f[6]);
                if (const std::string started = Trim(f[11]); !started.empty()) {
                    ymd = Left(started, 8);
                    hm = Mid(started, 9, 6);
                }
                r.patient = patient;
                r.ymd = ymd;
                r.hm = hm;
                r.sample = sample;
                r.order = order;
                results.push_back(std::move(r));
            }
        }
    }

    run.OpenResultFile();
    const capture::SettingsTable& table = run.Ctx().Tables().data1730;
    // Each order's results go over in a file of their own, under its patient.
    for (const Result& r : results) {
        run.Sample(std::to_string(r.order));
        run.line.KensaYmd = r.ymd;
        run.line.KensaHm = r.hm;
        run.line.KanjyaId = r.patient;
        run.line.KentaiNo = r.sample;
        ResultItem item{r.test, r.test, r.value, r.unit, r.low, r.high, r.flag};
        if (int row = table.FindRow(2, r.test)) {
            item.code = table.Cell(row, 3);
            // A row without a name gives the item its code as name.
            item.name = table.Cell(row, 1).empty() ? item.code : table.Cell(row, 1);
        }
        WriteResultItem(run, item, kFlags, std::size(kFlags));
    }
    run.HandOver();
}

} // namespace qz::parsers::chemistry
