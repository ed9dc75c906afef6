#include "main/mainwindow/IniEditor.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/NtIni.h"
#include "base/foundation/Text.h"

namespace qz::mainwindow {

IniEditor::IniEditor(std::filesystem::path file) : file_(std::move(file))
{
    std::error_code ec;
    existed_ = std::filesystem::is_regular_file(file_, ec);
    if (existed_) ReadFileBytes(file_, bytes_);
    base_ = bytes_;
    if (ini::Unreadable(bytes_)) {
        std::filesystem::path copy = file_;
        copy += ".unreadable";
        if (std::filesystem::exists(copy, ec) || WriteFileAtomic(copy, bytes_)) unreadableCopy_ = copy;
    }
}

namespace {
std::string Fold(std::string_view section, std::string_view key)
{
    return qz::AsciiLower(section) + "\n" + qz::AsciiLower(key);
}
} // namespace

std::string IniEditor::Get(std::string_view section, std::string_view key) const
{
    if (!parsed_) {
        values_.clear();
        for (NtIni::Entry& e : ini::Entries(bytes_)) values_.emplace(Fold(e.section, e.key), qz::TrimWhite(e.value));
        parsed_ = true;
    }
    auto it = values_.find(Fold(section, key));
    return it == values_.end() ? std::string() : it->second;
}

void IniEditor::Write(std::string_view section, std::string_view key, std::string_view value)
{
    std::string v = qz::TrimWhite(value);
    std::string updated = ini::Update(bytes_, section, key, v);
    if (updated == bytes_ && !bytes_.empty()) return;
    bytes_ = std::move(updated);
    if (parsed_) values_[Fold(section, key)] = v;
    pending_.push_back({std::string(section), std::string(key), std::move(v)});
}

bool IniEditor::Commit()
{
    if (pending_.empty()) return true;
    // Under the file's lock: when nobody changed the file since we read it, our bytes are the
    // result; otherwise our writes are replayed on the file as it is now, so another program's
    // key is kept.
    const bool ok = NtIni::ForFile(file_).Modify([this](std::string& current) {
        if (current == base_) {
            current = bytes_;
            return;
        }
        for (const Change& c : pending_) current = ini::Update(current, c.section, c.key, c.value);
        bytes_ = current;
        parsed_ = false;
    });
    if (!ok) return false;
    pending_.clear();
    base_ = bytes_;
    return true;
}

} // namespace qz::mainwindow
