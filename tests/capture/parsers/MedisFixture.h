#pragma once
// MEDIS records for the outside-lab imports: 256-byte records built at byte positions, the option
// tables in the data folder and the patients of a real results database.
#include "tests/capture/parsers/LinkFolderFixture.h"

#include "base/database/Kanjya.h"
#include "base/database/Schema.h"
#include "base/foundation/Sqlite.h"

#include <initializer_list>

namespace qz::parsers::test {

struct MedisImport : LinkFolderImport {
    // A record: patient ID at 9 (or at 23 with `at23`), date at 239, hour at 247, a kana name in
    // double-byte characters at 19 so that byte and character positions part.
    static Record Rec(const std::string& patient, const std::string& date = "20240305", const std::string& hour = "09",
                      bool at23 = false)
    {
        Record r(256);
        r.At(at23 ? 23 : 9, patient).At(239, date).At(247, hour);
        if (!at23)
            r.At(19, ToCp932("ヤマダ　タロウ"));
        return r;
    }
    // Slot n (1-5): item code, value, qualifier, and the slot's abnormality flag at 249 + n.
    static Record& Slot(Record& r, int n, const std::string& code, const std::string& value,
                        const std::string& qualifier = " ", const std::string& flag = " ")
    {
        const std::size_t at = 79 + 32 * static_cast<std::size_t>(n - 1);
        return r.At(at, code).At(at + 17, value).At(at + 25, qualifier).At(249 + static_cast<std::size_t>(n), flag);
    }
    static std::string Join(std::initializer_list<Record> records, const std::string& end = "\r\n")
    {
        std::string bytes;
        for (const Record& r : records)
            bytes += r.str() + end;
        return bytes;
    }
    void Table(const std::string& name, const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& l : lines)
            text += l + "\r\n";
        ASSERT_TRUE(WriteFileAtomic(std::filesystem::path(h.ctx.baseFolder) / name, ToCp932(text)));
    }
    // Patients with their sex in the results database of the data folder.
    void Patients(std::initializer_list<std::pair<const char*, const char*>> idAndSex)
    {
        sql::Database db(std::filesystem::path(h.ctx.baseFolder) / "QZ_Varnet.hvm");
        db::CreateResultsSchema(db);
        for (const auto& [id, sex] : idAndSex)
            db::KanjyaSave(db, id, "患者", "ｶﾝｼﾞｬ", sex, "", "");
    }
    bool PaneHas(const std::string& text) const
    {
        for (const std::string& l : h.pane)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
    bool Exists(const std::filesystem::path& name) const { return std::filesystem::exists(in / name); }
};

} // namespace qz::parsers::test
