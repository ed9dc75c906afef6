#pragma once
// Runs the simulated serial instrument (tools/serialsim, program QzSerialSim) with a script and
// gives the device the receiver is to open. See tools/serialsim/SerialSim.cpp for the script format.
//
//   SerialSim sim(qz::test::BinDir(), "ask <ENQ> | <ACK>\nframe 1 H|\\^&\nexpect <ACK>\nsend <EOT>\n");
//   ec.SetDevice(1, sim.Device()); ec.COMn(1); ... run the receive routine ...
//   ec.COMnClose(1);              // a script ending in "closed" waits for this
//   EXPECT_EQ(sim.Finish(), 0);   // 0: the whole script ran and every answer came
#include <filesystem>
#include <string>

namespace qz::serial::test {

class SerialSim {
public:
    SerialSim(const std::filesystem::path& binDir, const std::string& script);
    ~SerialSim();
    SerialSim(const SerialSim&) = delete;
    SerialSim& operator=(const SerialSim&) = delete;

    const std::string& Device() const { return device_; }
    // Lets a script waiting at "go" go on.
    void Go();
    // Waits until the script's "say <word>" printed the word (true), or the bound passed or the
    // simulator ended first (false).
    bool WaitSaid(const std::string& word, int timeoutMs = 60000);
    // Waits for the simulator to end (a generous bound against a hang) and returns its exit code;
    // -1 when it had to be killed. May be called from another thread than the one that made it.
    int Finish(int timeoutMs = 60000);

private:
    std::filesystem::path scriptPath_;
    std::string device_;
    int pid_ = -1;
    int out_ = -1;
    int in_ = -1;
    int status_ = -1;
    bool ended_ = false;
};

} // namespace qz::serial::test
