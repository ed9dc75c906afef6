#pragma once
// A pseudo-terminal pair for end-to-end serial tests: the code under test opens SlavePath() as its
// port; the test (or a simulated instrument) plays the instrument on the master side.
#include <cstdint>
#include <string>
#include <string_view>

namespace qz::serial::test {

class PtyPair {
public:
    // Opens the pair; the slave is in raw mode so nothing is echoed back to the instrument side.
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& SlavePath() const { return slavePath_; }
    int MasterFd() const { return master_; }

    // Writes all bytes to the master side (the port then reads them).
    void Write(std::string_view bytes);
    // Reads from the master side until `count` bytes came or `timeoutMs` passed (a generous bound,
    // never a timing assertion); returns what came.
    std::string ReadExactly(std::size_t count, int timeoutMs = 10000);
    // Closes the master side: the port sees its device go away.
    void CloseMaster();

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

} // namespace qz::serial::test
