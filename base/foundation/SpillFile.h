#pragma once
// Bytes a writer has made and does not need again until later, kept on disk instead of in memory:
// one unnamed file in a folder, appended to and read back by span. The file has no name (or loses
// it at once where the file system cannot make one without), so nothing is left of it when the
// program ends or is killed: what it held was made from an input that is still there.
//
// Usage (the parse frame, for the result files of a large input until their hand-over):
//   std::optional<SpillFile> spill = SpillFile::In(workFolder);
//   std::optional<SpillFile::Span> s = spill->Append(bytes);
//   spill->CopyTo(fd, *s);   // into the file that is written at last
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qz {

class SpillFile {
public:
    struct Span {
        std::uint64_t at = 0;
        std::uint64_t size = 0;
        std::uint64_t End() const { return at + size; }
    };

    // A new empty spill in `folder`; nullopt when none can be made there.
    static std::optional<SpillFile> In(const std::filesystem::path& folder);
    SpillFile(SpillFile&& other) noexcept;
    SpillFile& operator=(SpillFile&& other) noexcept;
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;
    ~SpillFile();

    // Where `bytes` go (right behind what was appended before); nullopt once a write to the file
    // has failed (the spill takes nothing more, and what it took cannot be read back).
    // Appends and reads go through a buffer each: many small pieces cost a few large writes.
    std::optional<Span> Append(std::string_view bytes);
    // The bytes of `span` written to `fd` at its present offset; false (errno set) when they could
    // not be. A large span is copied inside the kernel where it can, never held whole.
    bool CopyTo(int fd, Span span);
    // The bytes of `span`; nullopt when they cannot be read. Spans read in the order they were
    // appended cost one read of the file a buffer.
    std::optional<std::string> Read(Span span);
    // Everything appended so far is let go (the file starts empty again).
    void Clear();

    static constexpr std::size_t kBuffer = 1u << 20;

private:
    explicit SpillFile(int fd) : fd_(fd) {}
    bool Flush();
    int fd_ = -1;
    std::uint64_t end_ = 0;      // where the next append goes
    std::string pending_;        // appended, not yet written: it ends at end_
    bool failed_ = false;
    std::string window_;         // bytes read, from windowAt_
    std::uint64_t windowAt_ = 0;
};

} // namespace qz
