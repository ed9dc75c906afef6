#include "capturesocket/shell/SocketCapture.h"

#include <charconv>

#include "capture/common/CaptureLog.h"
#include "capture/recovery/WorkFolderRecovery.h"
#include "capturesocket/core/SocketError.h"
#include "base/foundation/NtIni.h"
#include "base/foundation/Text.h"

namespace qz::socketcap {

std::optional<std::int32_t> PortNumber(const std::string& text) {
    const std::string t = qz::Trim(text);
    std::int32_t v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return v;
}

namespace {

std::int32_t Port(const std::string& text, const char* which) {
    const auto port = PortNumber(text);
    if (!port) throw SocketError(13, "MainForm", std::string("Type mismatch: ") + which + " port \"" + text + "\"");
    return *port;
}

} // namespace

SocketCapture::SocketCapture(const shell::CommandTail& tail) {
    ctx_.process = &process_;
    shell::ApplyCommandTail(tail, ctx_);
}

SocketCapture::~SocketCapture() { endpoint_.reset(); }

void SocketCapture::Load() {
    LinkStatus(ctx_, "プログラム開始 -- ");
    process_.abnormalEnd = false;
    // Any instrument code starts the link; only the glucose analyser's messages are answered and
    // parsed (the exchange is off for every other code).
    const qz::NtIni ini(ctx_.baseFolder);
    ctx_.jyusinDataPath = ini.GetValue("User", "JyusinDataPath", "");
    ctx_.jyusinWKPath = ini.GetValue("User", "JyusinWKPath", "");
    const std::string mc = "MC" + ctx_.slot;
    ctx_.settings.name = ini.GetValue(mc, "Name", "");
    link_.name2 = ini.GetValue(mc, "Name2", "");
    if (link_.name2.empty()) link_.name2 = ctx_.settings.name;
    link_.localIp = ini.GetValue(mc, "LocalIP", "");
    link_.localPort = ini.GetValue(mc, "LocalPort", "");
    link_.remoteIp = ini.GetValue(mc, "RemoteIP", "");
    link_.remotePort = ini.GetValue(mc, "RemotePort", "");
    ctx_.settings.idEntry = ini.GetValue(mc, "IDEntry", "");
    ctx_.settings.log = ini.GetValue(mc, "Log", "");
    if (!ChooseKind(EndpointKind::TcpServer, link_.localIp, link_.localPort) && PortNumber(link_.localPort)) {
        // The fatal exit: one line with the reason, then the end without a line of its own.
        process_.abnormalEnd = true;
        const std::string text = capture::AbnormalEndText(
            ctx_, "接続要求待ちを開始できません Port=" + qz::Trim(link_.localPort) + ": " + lastFailure_);
        process_.SetEndReason(text);
        capture::LogPaneAndFile(ctx_, text, text);
        End();
    }
    // What a kill left, before the event loop lets anything new be received. Not when the slot's port
    // is taken: a program of this slot may be running, and the results in the work folder that wait
    // for its closing message are its own.
    if (!endDone_) capture::RecoverWorkFolder(ctx_);
}

std::string SocketCapture::Caption() const { return "(" + ctx_.mcd + ") " + link_.name2; }

void SocketCapture::Fail(const std::string& handler, const std::exception& e) {
    const auto* se = dynamic_cast<const SocketError*>(&e);
    const SocketError err = se ? *se : SocketError(5, "MainForm", e.what());
    lastFailure_ = err.LogText();
    if (endpoint_) endpoint_->ReportLog(LogMode::Error, err.HandlerSource("MainForm." + handler), err.LogText());
}

template <typename F>
bool SocketCapture::Guard(const std::string& handler, F step) {
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        Fail(handler, e);
        return false;
    }
}

bool SocketCapture::ChooseKind(EndpointKind kind, const std::string& localIp, const std::string& localPortText) {
    endpoint_.reset();
    endpoint_ = MakeEndpoint(kind, ctx_, exchange_, qz::Trim(link_.remoteIp));
    return Guard("Option1_Click", [&] { endpoint_->Handle(qz::Trim(localIp), Port(localPortText, "local")); });
}

bool SocketCapture::StartLink(const std::string& remoteIp, const std::string& remotePortText) {
    if (!endpoint_) return false;
    return Guard("Command1_Click", [&] { endpoint_->Start(qz::Trim(remoteIp), Port(remotePortText, "remote")); });
}

void SocketCapture::StopLink() {
    if (!endpoint_) return;
    Guard("Command1_Click", [&] { endpoint_->CloseConnection(); });
}

void SocketCapture::End() {
    if (endDone_) return;
    endDone_ = true;
    // Results acknowledged before a stop that came ahead of their closing message are in the work
    // folder: the next start hands them over.
    if (const std::size_t waiting = exchange_.Waiting())
        capture::LogMessage(ctx_, "終了メッセージの前に停止しました: 受信済みの結果" + std::to_string(waiting) +
                                      "件は次の起動で出力します -- ");
    // A fatal exit has written its line with the reason already.
    if (process_.EndReason().empty())
        capture::LogMessage(ctx_, process_.abnormalEnd ? "プログラム異常終了 -- " : "プログラム終了 -- ",
                            capture::PaneSpacing::Wide, capture::LineCause::Program);
    endpoint_.reset();  // closes the link
    if (ended) ended(process_.abnormalEnd ? 1 : 0);
}

} // namespace qz::socketcap
