#pragma once
// The notification sound of an instrument slot (keys Wav and WavFile), played by an outside WAV
// player (ALSA's aplay) that the send does not wait for. A player that cannot be started or a sound
// file that is not there is logged once, not at every send.
#include <set>
#include <string>

#include "main/send/core/SendEnvironment.h"

namespace qz::send {

class SoundPlayer {
public:
    // `program`: the player, found on PATH unless it is a path; it gets the file as its last argument.
    explicit SoundPlayer(std::string program = "aplay", LogSink log = {});
    // Starts the player on `file` and returns at once.
    void Play(const std::string& file);

private:
    void LogOnce(const std::string& what, const std::string& message);
    std::string program_;
    LogSink log_;
    std::set<std::string> logged_;
};

} // namespace qz::send
