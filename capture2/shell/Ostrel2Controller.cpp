#include "capture2/shell/Ostrel2Controller.h"

#include "capture/recovery/WorkFolderRecovery.h"

#include "capture/common/CaptureLog.h"
#include "capture/common/StartTables.h"
#include "capture/shell/SlotSettingsReader.h"
#include "base/foundation/NtIni.h"
#include "base/foundation/Sqlite.h"
#include "serial/PollWaiter.h"

#include <QMetaObject>

#include <filesystem>
#include <optional>

namespace qz::capture2 {

namespace {

// The order database shared with the main program. Opened on first use by the worker; a file that
// cannot be opened throws, and the loop that asked logs it and answers nothing.
class OrderDbHolder {
public:
    explicit OrderDbHolder(std::filesystem::path folder) : path_(std::move(folder) / "QZ_Varnet2.hvm") {}
    sql::Database& Get()
    {
        if (!db_.isOpen()) db_ = sql::Database(path_, sql::OpenMode::ReadWrite);
        return db_;
    }

private:
    std::filesystem::path path_;
    sql::Database db_;
};

std::string DeviceText(const PortChoice& c)
{
    return !c.port.empty() && c.port.front() == '/' ? c.port : "ポート" + c.port;
}

} // namespace

Ostrel2Controller::Ostrel2Controller(shell::CommandTail tail, QObject* parent) : QObject(parent), tail_(std::move(tail))
{
    // Ostrel2's own log names: Ostrel<code>.log, "Ostrel_ <code>_<date>.log". Its raw copies name
    // the slot as every capture program's do, since two slots of one code run side by side.
    process_.logStem = "Ostrel";
    process_.rotatedLogStem = "Ostrel_ ";
    ctx_.process = &process_;
    shell::ApplyCommandTail(tail_, ctx_);
    process_.pane = [this](const std::string& line) { emit paneLine(QString::fromStdString(line)); };
    // The fatal exit (a parser, the port) may come from the worker: it has logged, the window's
    // thread closes.
    process_.endProgram = [this] {
        process_.abnormalEnd = true;
        QMetaObject::invokeMethod(this, [this] { Close(); }, Qt::QueuedConnection);
    };
    ini_ = std::make_unique<NtIni>(std::filesystem::path(ctx_.baseFolder));
}

Ostrel2Controller::~Ostrel2Controller()
{
    stop_.Set();
    JoinWorker();
}

bool Ostrel2Controller::ShowWindow() const
{
    bool number = false;
    return QString::fromStdString(tail_.display).toInt(&number) == 1 && number;
}

QString Ostrel2Controller::DateLabel() const
{
    return QString::fromStdString(ctx_.Now().DashedYmd() + " Ver " + kOstrel2Version);
}

std::string Ostrel2Controller::ShortTail() const { return ctx_.Code4() + ":" + ctx_.Now().LogText(); }

void Ostrel2Controller::Load()
{
    capture::LogMessage(ctx_, "プログラム開始 -- ", capture::PaneSpacing::Wide);
}

bool Ostrel2Controller::SetChoice(const PortChoice& choice)
{
    if (connected_) return false;
    choice_ = choice;
    return true;
}

void Ostrel2Controller::Start()
{
    if (ended_ || holding_) return;
    emit communicating(true);
    shell::ReadSlotSettings(*ini_, ctx_);
    capture::RecoverWorkFolder(ctx_);  // what a kill left, before anything new is received
    const std::string section = "MC" + ctx_.slot;
    orderPath_ = ini_->GetValue(section, "OrderPath", "");
    orderPath2_ = ini_->GetValue(section, "OrderPath2", "");
    emit captionChanged(QString::fromStdString(shell::CaptionAfterStart(ctx_)));
    // A key that names no entry keeps its selection; the condition line shows what the port got.
    SelectPortSettings(ReadPortKeys(*ini_, ctx_.slot), choice_);
    emit choiceChanged();

    try {
        *process_.tables = capture::LoadStartTables(ctx_);
    } catch (const capture::ProgramEnd&) {
        return;  // logged; the end is on its way
    }

    if (connected_) Disconnect();  // the panel's connection gives way to the slot's settings
    if (!Connect()) return;
    // The code's loop, compared as written: "855" is not "0855". An unserved code is found only
    // after the port opened, so its log shows the connection it ends.
    const LoopRow* row = findLoop_(ctx_.mcd);
    if (row == nullptr) {
        process_.abnormalEnd = true;
        process_.SetEndReason(capture::LogMessage(ctx_, "システムエラー：未対応機器 -- ", capture::PaneSpacing::Wide));
        End();
        return;
    }
    RunLoop(row);
}

bool Ostrel2Controller::Connect()
{
    ApplyPortChoice(choice_, port_);
    if (!port_.OpenPort1()) {
        capture::LogPaneAndFile(ctx_, "接続失敗 --   " + ShortTail(), "接続失敗 -- " + ShortTail());
        FailAndClose(DeviceText(choice_) + "を開けません");
        return false;
    }
    connected_ = true;
    port_.Rts(true);
    port_.Dtr(true);
    port_.ClearWriteBuffer();
    port_.ClearReadBuffer();
    const std::string condition = ConditionLine(choice_);
    capture::LogPaneAndFile(ctx_, condition, condition + "\r\n");
    capture::LogMessage(ctx_, "受信開始(Wait) -- ", capture::PaneSpacing::Wide);
    emit portChanged(true);
    return true;
}

void Ostrel2Controller::Disconnect()
{
    if (!connected_) return;
    connected_ = false;
    port_.ClosePort();
    capture::LogPaneAndFile(ctx_, "接続終了 --   " + ShortTail(), "接続終了 -- " + ShortTail());
    emit portChanged(false);
}

void Ostrel2Controller::RunLoop(const LoopRow* row)
{
    JoinWorker();
    stop_.Clear();
    process_.stopFlag = false;
    runCtx_ = std::make_unique<capture::CaptureContext>(ctx_);
    holding_ = true;
    worker_ = std::thread([this, row, orderPath = orderPath_, orderPath2 = orderPath2_] {
        capture::CaptureContext& ctx = *runCtx_;
        serial::PollWaiter waiter(stop_);
        OrderDbHolder orders(ctx.dbPath.empty() ? ctx.baseFolder : ctx.dbPath);
        LoopContext lc{*port_.Device(), waiter, ctx, orderPath, orderPath2,
                       [&orders]() -> sql::Database& { return orders.Get(); }};
        lc.writeTimeOutMs = port_.TimeOut();
        try {
            if (row->run(lc, *row) == LoopEnd::PortLost && !stop_.IsSet()) {
                // The device went away (adapter pulled, line gone): nothing more can come.
                capture::ErrEnd(ctx, DeviceText(choice_) + "の接続が切れました");
            }
        } catch (const capture::ProgramEnd&) {
            // The fatal exit has logged and asked for the close.
        } catch (const std::exception& e) {
            try {
                capture::ErrEnd(ctx, e.what());
            } catch (const capture::ProgramEnd&) {
            }
        }
    });
}

void Ostrel2Controller::JoinWorker()
{
    if (!worker_.joinable()) return;
    worker_.join();
    // The log tail names the patient and entry key of what the loop received last.
    ctx_.curKanjyaId = runCtx_->curKanjyaId;
    ctx_.curEntryKey = runCtx_->curEntryKey;
}

void Ostrel2Controller::StopSequence()
{
    capture::CaptureLogWrite(ctx_, "0", "プログラム終了(kaijyo) -- " + ShortTail(), capture::LineCause::Program);
    stop_.Set();
    process_.stopFlag = true;
    JoinWorker();
    holding_ = false;
    emit communicating(false);
    Disconnect();
}

void Ostrel2Controller::Stop()
{
    if (closed_) return;
    StopSequence();
}

void Ostrel2Controller::End()
{
    if (ended_) return;
    ended_ = true;
    capture::LogMessage(ctx_, process_.abnormalEnd ? "プログラム異常終了 -- " : "プログラム終了 -- ",
                        capture::PaneSpacing::Wide, capture::LineCause::Program);
    StopSequence();
    Close();
}

void Ostrel2Controller::FailAndClose(const std::string& errText)
{
    process_.abnormalEnd = true;
    const std::string text = capture::AbnormalEndText(ctx_, errText);
    process_.SetEndReason(text);
    capture::LogPaneAndFile(ctx_, text, text);  // this failure ends the program
    Close();
}

void Ostrel2Controller::Close()
{
    if (closed_) return;
    closed_ = true;
    ended_ = true;
    capture::CaptureLogWrite(ctx_, "0", "プログラム終了(Query) -- " + ShortTail(), capture::LineCause::Program);
    if (connected_ || holding_) StopSequence();
    port_.ClosePort();
    // A fatal end shows no box, also with the window shown: the reason is in the pane and the
    // capture log, and the program ends at once (nothing waits for a user).
    emit finished(process_.abnormalEnd ? 1 : 0);
}

bool Ostrel2Controller::PanelConnect()
{
    if (connected_ || holding_ || closed_) return false;
    return Connect();
}

bool Ostrel2Controller::PanelClearRead() { return connected_ && !holding_ && port_.ClearReadBuffer(); }

bool Ostrel2Controller::PanelClearWrite() { return connected_ && !holding_ && port_.ClearWriteBuffer(); }

bool Ostrel2Controller::PanelSend(const std::string& bytes)
{
    if (!connected_ || holding_ || bytes.empty()) return false;
    if (port_.WriteBinary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()))) return true;
    capture::LogPaneAndFile(ctx_, "送信失敗 --   " + ShortTail(), "送信失敗 -- " + ShortTail());
    return false;
}

std::string Ostrel2Controller::PanelRead()
{
    if (!connected_ || holding_) return {};
    const auto bytes = port_.ReadBinary1();
    return std::string(bytes.begin(), bytes.end());
}

int Ostrel2Controller::PanelFd()
{
    serial::Port* device = connected_ && !holding_ ? port_.Device() : nullptr;
    return device ? device->PollFd() : -1;
}

void Ostrel2Controller::SetRts(bool on) { port_.Rts(on); }
void Ostrel2Controller::SetDtr(bool on) { port_.Dtr(on); }
bool Ostrel2Controller::Cts() { return port_.Cts(); }
bool Ostrel2Controller::Dsr() { return port_.Dsr(); }

} // namespace qz::capture2
