/*
 * Polls a file's lock state and turns a lasting hold into a logged refusal; a FileLockCheck answer
 * other than 1 ends the waiting at once and counts as free.
 */
#include "main/send/frame/HeldFile.h"

#include "base/foundation/Files.h"

namespace qz::send {

bool StillHeldAfterWaits(const SendEnvironment& env, const std::filesystem::path& p)
{
    for (int i = 0; i < 3; ++i) {
        if (qz::FileLockCheck(p) != 1) return false;
        env.Sleep(std::chrono::milliseconds(1000));
    }
    return qz::FileLockCheck(p) == 1;
}

SendResultCode WaitUntilFree(WriterFrame& f, const std::filesystem::path& p)
{
    if (!StillHeldAfterWaits(f.env(), p)) return code::Ok;
    return f.FailBecause(code::NoFolder, "出力ファイルが他のプログラムで使用中です " + p.filename().string());
}

} // namespace qz::send
