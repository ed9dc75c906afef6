#include "capture/receive/ReceiveFrame.h"

#include "capture/common/BlockFile.h"
#include "capture/common/CaptureLog.h"
#include "main/foundation/AtomicFile.h"
#include "main/foundation/TextCodec.h"

#include <cstdio>
#include <system_error>

namespace qz::receive {

using serial::WaitResult;

std::string CodeWithoutLeadingZero(std::string_view code4)
{
    if (code4.size() == 4 && code4[0] == '0')
        return std::string(code4.substr(1));
    return std::string(code4);
}

void LogLine(const capture::CaptureContext& ctx, std::string_view message)
{
    capture::LogMessage(ctx, message);
}

void LogPair(const capture::CaptureContext& ctx, const std::string& pane, const std::string& log)
{
    if (ctx.process && ctx.process->pane)
        ctx.process->pane(pane);
    capture::CaptureLogWrite(ctx, "0", log);
}

BlockStore::BlockStore(const capture::CaptureContext& ctx, std::string folderName, std::string prefix)
    : ctx_(ctx), folder_(std::filesystem::path(ctx.baseFolder) / folderName), prefix_(std::move(prefix))
{
}

bool BlockStore::Recreate()
{
    failed_ = false;
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    // A folder that could not be emptied would mix an older message's blocks into this one.
    const bool cleared = !std::filesystem::exists(folder_, ec);
    std::filesystem::create_directories(folder_, ec);
    if (!cleared || !std::filesystem::is_directory(folder_, ec)) {
        failed_ = true;
        LogLine(ctx_, "受信フォルダを作成できませんでした(" + folder_.filename().string() + ") -- ");
        return false;
    }
    return true;
}

bool BlockStore::Write(int n, std::string_view bytes, bool binary)
{
    const std::string number = std::to_string(n);
    const auto path = capture::BlockFilePath(folder_, prefix_, number, binary ? "dat" : "txt");
    std::string content(bytes);
    if (!binary)
        content += "\r\n";
    if (!qz::WriteFileAtomic(path, content)) {
        failed_ = true;
        LogLine(ctx_, "受信データを保存できませんでした(" + path.filename().string() + ") -- ");
        return false;
    }
    return true;
}

void BlockStore::Log(int n, std::string_view marker, std::string_view lead)
{
    char number[16];
    std::snprintf(number, sizeof number, "%04d", n);
    const std::string text =
        std::string(lead) + ctx_.Code4() + std::string(marker) + number + " : " + ctx_.Now().LogText();
    LogPair(ctx_, text, "QZ_Comm " + text);
}

WaitResult SettleWait(serial::Ec& ec, std::int64_t waitMs, int stepMs)
{
    WaitResult r = ec.WaitBytes(waitMs);
    if (r != WaitResult::Ok)
        return r;
    int count = ec.InBuffer();
    for (;;) {
        r = ec.WaitMs(stepMs);
        if (r != WaitResult::Ok)
            return r;
        const int again = ec.InBuffer();
        if (ec.PortWaitState == "2")
            return WaitResult::PortLost;
        if (again == count)
            return WaitResult::Ok;
        count = again;
    }
}

Outcome PortLost(serial::Ec& ec)
{
    ec.COMnClose(ec.COMn());
    return Outcome::PortLost;
}

std::string DecodeRecord(std::string_view bytes)
{
    return qz::FromCp932(bytes);
}

} // namespace qz::receive
