#pragma once
// A results database in a temporary folder with a few helpers to store headers and items the way
// the import leaves them.
#include "main/detail/DetailUi.h"
#include "base/foundation/Sqlite.h"
#include "tests/support/TempDataDir.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace qz::detail::test {

struct Head {
    std::string keyNo, kanjyaId, ymd, hm = "093000", kikiCd = "0490", kikiName = "XT-1800", status = "20";
    std::map<std::string, std::string> extra = {};
};

class DetailDb {
public:
    DetailDb();
    qz::sql::Database& db() { return db_; }
    void AddHead(const Head& h);
    void AddItem(const std::string& keyNo, const std::string& renban, const std::string& code,
                 const std::string& name, const std::string& value);
    void AddPatient(const std::string& id, const std::string& name, const std::string& sex,
                    const std::string& birth);
    void AddMeisyo(const std::string& kubun, const std::string& key, const std::string& name);
    std::string HeadValue(const std::string& keyNo, const std::string& column);
    std::string ItemValue(const std::string& keyNo, const std::string& renban, const std::string& column);

private:
    qz::test::TempDataDir dir_;
    qz::sql::Database db_;
};

// Records the messages and answers the questions from a queue (OK when empty).
class FakePrompter : public Prompter {
public:
    void Message(const std::string& text, const std::string& title, MsgIcon icon) override
    {
        messages.push_back(text);
        titles.push_back(title);
        icons.push_back(icon);
    }
    bool Confirm(const std::string& text, const std::string& title) override
    {
        questions.push_back(text);
        questionTitles.push_back(title);
        if (answers.empty()) return true;
        bool a = answers.front();
        answers.pop_front();
        return a;
    }
    std::string last() const { return messages.empty() ? std::string() : messages.back(); }
    std::vector<std::string> messages, titles, questions, questionTitles;
    std::vector<MsgIcon> icons;
    std::deque<bool> answers;
};

} // namespace qz::detail::test
