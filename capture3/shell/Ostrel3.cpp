#include "capture3/shell/Ostrel3.h"

#include <charconv>
#include <filesystem>

#include "capture/common/CaptureLog.h"
#include "capture/common/StartTables.h"
#include "capture/recovery/WorkFolderRecovery.h"
#include "capture/shell/TestSample.h"
#include "capture/parsers/registry/ParserTable.h"
#include "capture3/afinion/AfinionEdit.h"
#include "capture3/parsers/Capture3Parsers.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/NtIni.h"
#include "base/foundation/Text.h"

namespace qz::capture3 {

parsers::ParserRoutine FindParser(const std::string& code4)
{
    if (code4 == "2100") return &AfinionEdit;
    const NetParser* parser = FindNetParser(code4);
    return parser ? parser->routine : nullptr;
}

Ostrel3::Ostrel3(const shell::CommandTail& tail)
{
    ctx_.process = &process_;
    shell::ApplyCommandTail(tail, ctx_);
    server_ = std::make_unique<LinkServer>(ctx_, [](const std::string& code) { return FindParser(code); });
    server_->endProgram = [this] { End(); };
    server_->requestAgain = [this] {
        if (released) released();
        Open(false);
    };
    server_->parsed = [this](const parsers::ParseReport& r) {
        ctx_.curKanjyaId = r.kanjyaId;
        ctx_.curEntryKey = r.entryKey;
    };
}

Ostrel3::~Ostrel3() { server_.reset(); }

std::vector<std::string> Ostrel3::RoundUpTest()
{
    // Shares of 4.7 in percent, rounded up as the WBC differential rounds them.
    const std::pair<double, int> shares[] = {{2.5, 0}, {1.6, 1}, {0.2, 0}, {0.4, 0}};
    std::vector<std::string> out;
    for (const auto& [part, decimals] : shares) {
        char text[32];
        const auto [end, ec] = std::to_chars(text, text + sizeof text, qz::RoundUp(part / 4.7 * 100, decimals));
        out.emplace_back(text, ec == std::errc() ? end : text);
    }
    return out;
}

std::string Ostrel3::ParseRecordedMessage()
{
    // The developer's "D:\gazou\1.txt", found in the data folder as every other Windows path is.
    const std::filesystem::path file = std::filesystem::path(ctx_.baseFolder) / "gazou" / "1.txt";
    parsers::ParseInput input;
    input.records.emplace_back();
    if (!qz::ReadFileBytes(file, input.records[0])) return file.string() + " を読めませんでした";
    const parsers::ParserRoutine routine = FindParser("3140");
    capture::CaptureContext test = shell::TestRunContext(ctx_);
    test.mcd = "3140";
    const parsers::ParseReport report = parsers::RunParser(routine, test, input);
    return report.failed ? report.failure : std::string();
}

void Ostrel3::ReadSettings()
{
    const qz::NtIni ini(ctx_.baseFolder);
    ctx_.dbPath = ini.GetValue("User", "DbPath", "");
    ctx_.jyusinDataPath = ini.GetValue("User", "JyusinDataPath", "");
    ctx_.jyusinDataPath2 = ini.GetValue("User", "JyusinDataPath2", "");
    ctx_.jyusinWKPath = ini.GetValue("User", "JyusinWKPath", "");
    const std::string mc = "MC" + ctx_.slot;
    ctx_.settings.name = ini.GetValue(mc, "Name", "");
    net_.name2 = ini.GetValue(mc, "Name2", "");
    if (net_.name2.empty()) net_.name2 = ctx_.settings.name;
    net_.remotePort = ini.GetValue(mc, "RemotePort", "");
    net_.localIp = qz::Trim(ini.GetValue(mc, "LocalIP", ""));
    net_.remoteIp = qz::Trim(ini.GetValue(mc, "RemoteIP", ""));
    ctx_.settings.idEntry = ini.GetValue(mc, "IDEntry", "");
    ctx_.settings.log = ini.GetValue(mc, "Log", "");
}

void Ostrel3::Start()
{
    // The start line names the command line's patient and entry key.
    ctx_.curKanjyaId = ctx_.patientId;
    ctx_.curEntryKey = ctx_.entryKey;
    capture::LogMessage(ctx_, "プログラム開始 -- ", capture::PaneSpacing::Wide);
    ctx_.curKanjyaId.clear();
    ctx_.curEntryKey.clear();
    Listen();
    // What a kill left, before the event loop lets anything new be received.
    if (!endDone_) capture::RecoverWorkFolder(ctx_);
    if (!endDone_) server_->TakeUpLeft();
}

void Ostrel3::Listen() { Open(true); }

void Ostrel3::Open(bool listen)
{
    if (endDone_) return;
    ReadSettings();
    if (captionChanged) captionChanged(Caption());
    server_->SetAllowedPeer(net_.remoteIp);
    // Pressed again while listening: the listener and the connection being served stay as they
    // are, so a transmission in progress is not started over.
    if (listen && !server_->Listening() && !StartListening()) return;
    const std::string waitText = "接続要求待ち " + ctx_.Code4() + "-" + ctx_.curKanjyaId + "-" + net_.remotePort + ":" +
                                 ctx_.Now().LogText();
    capture::LogPaneAndFile(ctx_, waitText, waitText);
    if (!IsServedCode(ctx_.Code4())) {
        capture::LogMessage(ctx_, "システムエラー：未対応機器 -- ", capture::PaneSpacing::Wide);
        process_.SetEndReason("未対応機器(" + ctx_.Code4() + ")");
        process_.abnormalEnd = true;
        End();
        return;
    }
    try {
        *process_.tables = capture::LoadStartTables(ctx_);
    } catch (const std::exception& e) {
        Fail(e.what());
    }
}

bool Ostrel3::StartListening()
{
    int port = 0;
    const std::string portText = qz::Trim(net_.remotePort);
    const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (portText.empty() || ec != std::errc() || end != portText.data() + portText.size()) {
        Fail("RemotePortがポート番号ではありません(" + net_.remotePort + ")");
        return false;
    }
    std::string error;
    if (!server_->Listen(net_.localIp, port, error)) {
        Fail("接続要求待ちを開始できません Port=" + portText + ": " + error);
        return false;
    }
    return true;
}

void Ostrel3::Fail(const std::string& why)
{
    if (endDone_) return;
    process_.SetEndReason(why);
    process_.abnormalEnd = true;
    // The fatal exit: one line with the reason, then the end without a line of its own.
    const std::string text = capture::AbnormalEndText(ctx_, why);
    capture::LogPaneAndFile(ctx_, text, text);
    Finish();
}

void Ostrel3::Release()
{
    server_->Close();
    if (released) released();
}

void Ostrel3::End()
{
    if (endDone_) return;
    // What the links still hold is finished first, so that the end line is the last line and names
    // the last parse's patient.
    server_->Close();
    capture::LogMessage(ctx_, process_.abnormalEnd ? "プログラム異常終了 -- " : "プログラム終了 -- ",
                        capture::PaneSpacing::Wide, capture::LineCause::Program);
    Finish();
}

void Ostrel3::Finish()
{
    endDone_ = true;
    server_->Close();
    if (ended) ended(process_.abnormalEnd ? 1 : 0);
}

} // namespace qz::capture3
