#pragma once
// Whether a database file may be opened for writing by this program. The program makes a store
// whole (its tables in place, then renamed under its name: main/mainwindow/DataFolder.cpp), so a
// store of no bytes under its name was never one it made new: it was emptied (a restore or copy
// that failed), and taking it as new would hide every result stored before. A store whose schema
// step is beyond this build's was made by a newer program, whose changes this one cannot keep.
// Both are refused before anything is written into them; a store that does not exist yet is not
// refused (it is made new).
#include <filesystem>
#include <string>

namespace qz::db {

// The reason `file` is refused, in the program's words; empty when it may be opened.
std::string StoreRefusal(const std::filesystem::path& file);

} // namespace qz::db
