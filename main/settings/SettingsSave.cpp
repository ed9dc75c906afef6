/*
 * Runs a settings save as one chain: checks, question, a single write of the file, then a
 * read-back that refreshes the held settings. Each step can end the chain before the next begins,
 * and the held settings change only after a successful write. The choice lists translate between
 * stored values and list positions counted from 0.
 */
#include "main/settings/SettingsSave.h"

#include "base/foundation/Settings.h"
#include "base/foundation/Text.h"

#include <map>

namespace qz::settings {

bool WriteAndHold(qz::Settings& settings, const std::vector<NtIni::Entry>& entries, std::string& message)
{
    message.clear();
    if (!settings.ini().WriteValues(entries)) {
        message = "設定ファイルに書き込めませんでした。" + settings.ini().path().string();
        return false;
    }
    std::map<std::string, std::string> stored;
    // Section and key are joined in lower case, so their case does not matter, and the line break
    // keeps "AB" with "C" apart from "A" with "BC". emplace keeps the first of duplicate keys.
    for (NtIni::Entry& e : settings.ini().ReadAll())
        stored.emplace(AsciiLower(e.section) + '\n' + AsciiLower(e.key), std::move(e.value));
    for (const NtIni::Entry& e : entries) {
        auto it = stored.find(AsciiLower(e.section) + '\n' + AsciiLower(e.key));
        // A key the read-back does not return is held as its trimmed entry instead.
        settings.Set(e.section, e.key, it != stored.end() ? it->second : Trim(e.value));
    }
    return true;
}

SaveOutcome SaveSequence(qz::Settings& settings, const std::vector<FormCheck>& checks,
                         const std::function<bool()>& confirm,
                         const std::function<std::vector<NtIni::Entry>()>& entries)
{
    SaveOutcome out;
    for (const FormCheck& check : checks) {
        if (std::optional<CheckFailure> failure = check()) {
            out.result = SaveResult::CheckFailed;
            out.message = std::move(failure->message);
            out.field = std::move(failure->field);
            return out;
        }
    }
    if (confirm && !confirm()) {
        out.result = SaveResult::Cancelled;
        return out;
    }
    // The entries are collected only now, so values that a check filled in are part of the write.
    if (!WriteAndHold(settings, entries(), out.message)) out.result = SaveResult::WriteFailed;
    return out;
}

ChoiceList ChoiceList::Of(std::vector<std::string> values)
{
    std::vector<Choice> choices;
    for (std::string& v : values) choices.push_back({v, v});
    return ChoiceList(std::move(choices));
}

// Compares exactly, so "1 " does not find "1"; among equal values the first entry wins.
int ChoiceList::IndexOf(std::string_view stored) const
{
    for (std::size_t i = 0; i < choices_.size(); ++i)
        if (choices_[i].value == stored) return static_cast<int>(i);
    return -1;
}

std::string ChoiceList::ValueAt(int index, std::string_view stored) const
{
    if (index < 0 || index >= static_cast<int>(choices_.size())) return std::string(stored);
    return choices_[static_cast<std::size_t>(index)].value;
}

} // namespace qz::settings
