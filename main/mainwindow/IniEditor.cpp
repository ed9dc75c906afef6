#include "main/mainwindow/IniEditor.h"

#include "main/foundation/AtomicFile.h"
#include "main/foundation/NtIni.h"


namespace qz::mainwindow {

namespace {

std::string Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return std::string(s);
}

} // namespace

IniEditor::IniEditor(std::filesystem::path file) : file_(std::move(file))
{
    std::error_code ec;
    existed_ = std::filesystem::is_regular_file(file_, ec);
    if (existed_) ReadFileBytes(file_, bytes_);
}

std::string IniEditor::Get(std::string_view section, std::string_view key) const
{
    bool found = false;
    std::string value = ini::Lookup(bytes_, section, key, found);
    return found ? Trim(value) : std::string();
}

void IniEditor::Write(std::string_view section, std::string_view key, std::string_view value)
{
    std::string v = Trim(value);
    std::string updated = ini::Update(bytes_, section, key, v);
    if (updated == bytes_ && !bytes_.empty()) return;
    bytes_ = std::move(updated);
    pending_.push_back({std::string(section), std::string(key), std::move(v)});
}

bool IniEditor::Commit()
{
    if (pending_.empty()) return true;
    std::vector<NtIni::Entry> changes;
    changes.reserve(pending_.size());
    for (Change& c : pending_) changes.push_back({std::move(c.section), std::move(c.key), std::move(c.value)});
    pending_.clear();
    // Replayed on the file as it is now, under the file's lock, so a key another program wrote
    // since we read it is kept.
    if (!NtIni::ForFile(file_).WriteValues(changes)) return false;
    ReadFileBytes(file_, bytes_);
    return true;
}

} // namespace qz::mainwindow
