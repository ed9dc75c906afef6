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
    int entry = -1;
    std::string listNo; // the list number as written, for the reason of a refusal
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
            listNo = *no;
            entry = ListNumber(*no);
            if (entry > 10)
                entry = -1;
            if (entry < 0 && entries == JoiaEntries::Refuse)
                throw NotTheFormat("リスト番号が範囲外です: " + listNo);
        }
        if (line.Has("<nsTM:Average>"))
            entry = 0;
        // The value stands past the quoted unit and its ">".
        const std::optional<std::string> value = line.Value("<nsTM:IOP_mmHg unit=", "</nsTM:IOP_mmHg>", 7);
        if (!value || eye == Eye::None)
            return;
        if (entry < 0) {
            if (entries == JoiaEntries::Refuse)
                throw NotTheFormat("リスト番号のない眼圧値: " + *value);
            return;
        }
        (eye == Eye::Right ? t.right : t.left)[entry] = *value;
    });
    t.patient = head.patientId;
    t.model = head.model;
    t.date = RemoveAll(RemoveAll(head.date, "-"), "/");
    t.time = head.time;
    return t;
}

} // namespace qz::parsers::eye
