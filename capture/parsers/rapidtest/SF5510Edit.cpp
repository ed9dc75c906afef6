// SF-5510/SF-5520 immunofluorescence reader (2410): a reception may hold several ENQ..EOT
// messages; each EOT closes one result file of the tests collected since the message before.
#include "capture/common/CaptureLog.h"
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/rapidtest/RapidTestParsers.h"

#include <filesystem>
#include <optional>

namespace qz::parsers::rapidtest {

namespace {

constexpr char kEot = '\x04';
constexpr char kEnq = '\x05';

struct Test {
    std::string name, ymd, hm, result;
    bool refused = false; // a datum of it could not be read: it does not go over
};

// The second "^" component of a datum; nothing when the datum has none, so that a datum cut
// short is told from an empty one.
std::optional<std::string> Second(const std::vector<std::string>& f)
{
    if (f.size() < 3)
        return std::nullopt;
    const std::vector<std::string> c = Split(f[2], '^');
    if (c.size() < 2)
        return std::nullopt;
    return c[1];
}

bool ModelKnown(const std::string& field5)
{
    const std::string tail = Right(field5, 7);
    return tail == "SF-5510" || tail == "SF-5520";
}

// One message's lines: 26 fields, the item code from the table or the test's own name.
void WriteMessage(ParseRun& run, const std::vector<Test>& tests)
{
    run.OpenResultFile();
    for (const Test& t : tests) {
        if (t.refused)
            continue;
        run.line.KensaYmd = t.ymd;
        run.line.KensaHm = t.hm;
        run.line.KensaCd = t.name == "FluA" ? "2410010" : t.name == "FluB" ? "2410020" : t.name;
        run.line.KensaName = t.name;
        run.line.KensaDt = FullWidthSigns(t.result);
        run.line.More.assign(7, std::string());
        run.WriteItem();
    }
}

} // namespace

void SF5510Edit(ParseRun& run)
{
    run.Defaults();
    run.line.KensaHm.clear();
    // The files are handed over when the reception is read: every closing line names the patient
    // and entry key as the reading left them.
    run.NameClosingLinesAtEnd();
    std::string ymd, hm, section;
    std::vector<Test> tests;
    bool stop = false;
    bool unfinished = false; // lines of a message whose EOT has not come yet
    // The message being read, counted from 0, and the message whose datum gave the patient held
    // (-1: none yet). A message without an ID datum would go over under another message's
    // patient (another sample's): it is refused with its tests instead. The date and time are the
    // reader's own within the reception: a message without them takes those of the message before.
    int message = 0, namedIn = -1;
    // The date and time as the last message end left them: a message given up for its missing EOT
    // hands none of its own on, while what the messages before it set still carries.
    std::string endedYmd, endedHm;
    // A record of the message that could not be read: once per message it is refused (the
    // reception kept raw, a log line, an error file of its own). A datum of the measurement data
    // (date, time, patient) or a section head takes the whole message, whose every test hangs on
    // them; a datum of a test takes that test.
    bool messageRefused = false, refusalSaid = false;
    const auto refuse = [&](const std::string& why) {
        if (!refusalSaid)
            run.Refused(why);
        refusalSaid = true;
    };
    for (int n = 0; n <= run.Input().blockCount && !stop; ++n) {
        const std::filesystem::path file = run.BlockFile(n);
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) {
            const std::string text = "受信データなし -- " + run.Code() + "-" + run.line.KanjyaId + "-" +
                                     run.line.EntryKey + "-" + file.string() + ":" + run.Ctx().Now().LogText();
            run.LogTexts(text, text);
            continue;
        }
        run.RawSaveFile(file, n, "txt");
        for (const std::string& line : ReadBlockLines(file, run)) {
            if (!line.empty() && line[0] == kEnq && unfinished) {
                // The sender began anew before the message in hand got its EOT: that message is
                // not taken, and nothing of it reaches the next one.
                run.KeepReception();
                capture::ReportFailure(run.Ctx(), "EOTのないメッセージのため受信データを保存しました");
                tests.clear();
                ymd = endedYmd;
                hm = endedHm;
                section.clear();
                unfinished = false;
                messageRefused = refusalSaid = false;
                run.line.KanjyaId = "0";
                namedIn = -1;
            }
            if (!line.empty() && line[0] == kEot) {
                auto before = [&](int in) { return in >= 0 && in != message; };
                // The command line's patient, where it replaces every patient read, is no other
                // message's: a message without an ID datum goes over under it.
                const bool unnamed = before(namedIn) && !run.CommandLinePatientApplies();
                if (messageRefused)
                    ; // refused with its tests where its record was read
                else if (tests.empty() || !unnamed)
                    WriteMessage(run, tests);
                else
                    run.Refused("患者IDのないメッセージ");
                ++message;
                tests.clear();
                unfinished = false;
                messageRefused = refusalSaid = false;
                section.clear();
                endedYmd = ymd;
                endedHm = hm;
                // The patient stays for the log lines; a next message without an ID datum is
                // refused above rather than going over under it.
                break;
            }
            unfinished = unfinished || line.find_first_not_of(kEnq) != std::string::npos;
            const std::vector<std::string> f = Split(line, '|');
            const char type = f[0].empty() ? '\0' : f[0].back();
            auto field = [&](std::size_t k) { return k <= f.size() ? f[k - 1] : std::string(); };
            if (type == 'H') {
                if (!ModelKnown(field(5))) {
                    run.OpenResultFile();
                    run.WriteErrorLine("検査機器エラー。str=" + Trim(Right(field(5), 7)));
                    stop = true;
                    break;
                }
            } else if (type == 'Y') {
                if (f.size() < 2) {
                    // Which section the data below belong to is not known: the measurement data
                    // among them, so the message.
                    refuse("Y レコードにセクション番号がありません");
                    messageRefused = true;
                }
                section = field(2);
            } else if (type == 'Z') {
                const std::string number = field(2);
                const bool items = section == "4" || section == "5" || section == "6";
                if (section == "1") {
                    const std::string last = Right(number, 1);
                    const bool read = f.size() >= 2 && (last == "1" || last == "2" || last == "6");
                    if (f.size() < 2 || (read && f.size() < 3) || (last == "6" && !Second(f))) {
                        refuse("Z レコード(測定情報 " + Trim(number) + ")のデータが読めません");
                        messageRefused = true;
                        if (last == "6")
                            namedIn = message;
                    } else if (last == "1" && field(3).rfind("S_DATE", 0) == 0) {
                        ymd = RemoveAll(Trim(Right(field(3), 10)), "-");
                    } else if (last == "2" && field(3).rfind("S_TIME", 0) == 0) {
                        hm = RemoveAll(Trim(Right(field(3), 5)), ":") + "00";
                    } else if (last == "6") {
                        run.SetPatientId(RemoveAll(Trim(*Second(f)), "-"));
                        namedIn = message;
                    }
                } else if (items) {
                    const std::string datum = Trim(number);
                    const std::optional<std::string> value = Second(f);
                    if (f.size() < 2 || ((datum == "3" || datum == "5") && !value)) {
                        refuse("Z レコード(項目 " + datum + ")のデータが読めません");
                        // A result datum is the newest test's, in whichever section it was named:
                        // a result unread, or a datum without its number that may have been one,
                        // takes that test; one that may have been a name takes the result after it.
                        if (!tests.empty() && datum != "3")
                            tests.back().refused = true;
                        if (datum != "5")
                            tests.push_back({{}, ymd, hm, {}, true});
                    } else if (datum == "3") {
                        tests.push_back({*value, ymd, hm, {}});
                    } else if (datum == "5" && !tests.empty()) {
                        tests.back().result = *value;
                    }
                }
            }
        }
    }
    // A message that never got its EOT is not taken: the reception is kept raw and said so.
    if (unfinished && !stop) {
        run.KeepReception();
        capture::ReportFailure(run.Ctx(), "EOTのないメッセージのため受信データを保存しました");
    }
    run.HandOver();
}

} // namespace qz::parsers::rapidtest
