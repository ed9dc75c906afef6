/*
 * Plays the other program that holds a target file, using a lock in the test's own process. The
 * replaced sleep both records the waits and releases the lock, so no real time passes and the
 * release falls exactly inside a wait of the writer.
 */
#include "tests/main/send/HeldFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include "base/foundation/AtomicFile.h"

namespace qz::send::test {

void ExpectRefusedWhileHeldThenWritten(SendFixture& fx, const std::filesystem::path& file, const std::string& writer,
                                       const std::function<SendResultCode()>& send)
{
    ASSERT_TRUE(qz::WriteFileAtomic(file, ""));
    int fd = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // flock belongs to the open file description, so a writer that opens the file anew meets this
    // lock even within the same process.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    std::vector<std::chrono::milliseconds> slept;
    bool letGo = false;
    fx.env.sleep = [&](std::chrono::milliseconds d) {
        slept.push_back(d);
        if (letGo && fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    };

    EXPECT_EQ(send(), 17) << writer;
    EXPECT_EQ(slept, std::vector<std::chrono::milliseconds>(3, std::chrono::milliseconds(1000))) << writer;
    ASSERT_GE(fx.log.size(), 2u);
    const std::string expected = "使用中です " + file.filename().string() + " -- " + writer + " ";
    // The cause is logged just before the line with the result code, hence the last line but one.
    EXPECT_NE(fx.log[fx.log.size() - 2].find(expected), std::string::npos) << fx.log[fx.log.size() - 2];
    EXPECT_EQ(fx.log.back().rfind("0|出力フォルダなし(S17) -- " + writer + " :", 0), 0u) << fx.log.back();
    EXPECT_EQ(SendFixture::Bytes(file), "") << writer;

    slept.clear();
    letGo = true;
    EXPECT_EQ(send(), 0) << writer;
    EXPECT_EQ(slept.size(), 1u) << writer;
    if (fd >= 0) ::close(fd);
    fx.env.sleep = nullptr;
}

} // namespace qz::send::test
