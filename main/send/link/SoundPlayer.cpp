// Kept apart so that only this unit needs Qt's process handling.
#include "main/send/link/SoundPlayer.h"

#include <QProcess>
#include <QStringList>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace qz::send {

SoundPlayer::SoundPlayer(std::string program, LogSink log) : program_(std::move(program)), log_(std::move(log)) {}

void SoundPlayer::LogOnce(const std::string& what, const std::string& message)
{
    if (!logged_.insert(what).second) return;
    if (log_) log_("0", message);
}

void SoundPlayer::Play(const std::string& file)
{
    std::error_code ec;
    if (file.empty() || !fs::is_regular_file(file, ec)) {
        LogOnce("file:" + file, "サウンドファイルがありません " + file);
        return;
    }
    // An absolute path can never be read as one of the player's options.
    const std::string path = fs::absolute(file, ec).string();
    const QStringList args{QStringLiteral("-q"), QString::fromStdString(path)};
    if (!QProcess::startDetached(QString::fromStdString(program_), args))
        LogOnce("player", "サウンドを再生できません(" + program_ + "を起動できません)");
}

} // namespace qz::send
