#pragma once
// A scratch folder for one fuzz process, emptied between inputs and removed at exit.
#include <filesystem>

namespace qz::fuzz {

// The process's scratch folder (made on first use), emptied of what the last input left.
std::filesystem::path FreshFolder();

} // namespace qz::fuzz
