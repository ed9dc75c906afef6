#pragma once
// Appends that a retry makes once. The file's length is taken when the append is planned and kept
// with the plan (in a database row, in a hand-over note); after a crash the retry finds the bytes
// standing at that place and adds nothing, or only what a write cut short left out.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qz {

// The length of `file` now, the place where an append planned now begins (0 when it is missing).
// nullopt when the file cannot be looked at.
std::optional<std::uintmax_t> AppendPlace(const std::filesystem::path& file);

// What of `bytes`, planned at `at`, is still to be added to `file`: nothing when they stand there
// already; the rest when a write was cut short after their beginning; all of them when the file
// does not hold them there (it never got them, or was replaced or shortened meanwhile).
std::string StillToAppend(const std::filesystem::path& file, std::string_view bytes, std::uintmax_t at);

// Tests of a restart stop a real program at one named step, as a kill would: with
// QZ_TEST_KILL_AT=<step> in the environment the process ends there by SIGKILL.
void KillPointForTests(const char* step);

} // namespace qz
