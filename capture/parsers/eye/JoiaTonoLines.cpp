#include "capture/parsers/eye/JoiaTonoLines.h"

#include "capture/parsers/ValueRules.h"
#include "capture/parsers/eye/JoiaRefKm.h"
#include "capture/parsers/eye/TagLines.h"

namespace qz::parsers::eye {

JoiaTonometry ReadJoiaTonometry(const std::string& bytes, JoiaEntries entries)
{
    JoiaTonometry t;
    JoiaHead head;
    enum class Eye { None, Right, Left } eye = Eye::None;
    int entry = -1;      // the current list entry; -1 for a list number that is none
    bool listed = false; // a list or the average met
    ForEachTagLine(DecodeTagText(bytes), [&](const TagLine& line) {
        if (auto v = line.Element("nsCommon:No."))
            t.sample = *v;
        head.Line(line);
        if (auto v = line.Fixed("<nsTM:Measure type=", 3))
            t.type = *v;
        if (line.Has("<nsTM:R>"))
            eye = Eye::Right;
        else if (line.Has("</nsTM:R>"))
            eye = Eye::None;
        else if (line.Has("<nsTM:L>"))
            eye = Eye::Left;
        else if (line.Has("</nsTM:L>"))
            eye = Eye::None;
        if (auto no = line.Fixed("<nsTM:List No=", 3)) {
            entry = ListNumber(*no);
            listed = true;
            if (entry < 0 && entries == JoiaEntries::Refuse)
                throw NotTheFormat("リスト番号が数値ではありません: " + *no);
        }
        if (line.Has("<nsTM:Average>")) {
            entry = 0;
            listed = true;
        }
        // The value stands past the quoted unit and its ">".
        const std::optional<std::string> value = line.Value("<nsTM:IOP_mmHg unit=", "</nsTM:IOP_mmHg>", 7);
        if (!value || eye == Eye::None)
            return;
        if (!listed && entries == JoiaEntries::Refuse)
            throw NotTheFormat("リスト番号のない眼圧値: " + *value);
        // Readings past the tenth have no place of the table and are not written: they pass over.
        if (entry < 0 || entry > 10)
            return;
        (eye == Eye::Right ? t.right : t.left)[entry] = *value;
    });
    t.patient = head.patientId;
    t.model = head.model;
    t.date = RemoveAll(RemoveAll(head.date, "-"), "/");
    t.time = head.time;
    return t;
}

} // namespace qz::parsers::eye
