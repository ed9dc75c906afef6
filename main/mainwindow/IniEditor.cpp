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

void IniEditor::Parse() const
{
    if (parsed_) return;
    values_.clear();
    for (NtIni::Entry& e : ini::Entries(bytes_)) values_.emplace(Fold(e.section, e.key), ini::ValueRead(e.value));
    parsed_ = true;
}

std::string IniEditor::Get(std::string_view section, std::string_view key) const
{
    Parse();
    auto it = values_.find(Fold(section, key));
    return it == values_.end() ? std::string() : it->second;
}

void IniEditor::Write(std::string_view section, std::string_view key, std::string_view value)
{
    // Writes are gathered and put into the file in one pass at Commit(); reads see them at once.
    Parse();
    std::string v = qz::TrimWhite(value);
    const std::string folded = Fold(section, key);
    if (auto it = values_.find(folded); it != values_.end() && it->second == v && !bytes_.empty()) return;
    values_[folded] = v;
    pending_.push_back({std::string(section), std::string(key), std::move(v)});
}

bool IniEditor::Commit()
{
    if (pending_.empty()) return true;
    // Under the file's lock, on the file as it is now: a key that another program wrote since we
    // read the file is kept.
    std::string written;
    const bool ok = NtIni::ForFile(file_).Modify([&](std::string& current) {
        if (current != bytes_) parsed_ = false;
        current = ini::UpdateMany(current, pending_);
        written = current;
    });
    if (!ok) return false;
    pending_.clear();
    bytes_ = std::move(written);
    return true;
}

void IniEditor::Discard()
{
    pending_.clear();
    parsed_ = false;
}

} // namespace qz::mainwindow
