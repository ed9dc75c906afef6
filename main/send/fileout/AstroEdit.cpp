// ASTRO, first layout: the patient and sample sections, then one block per item under the root;
// the document is named after the patient, the date, the key and the time.
#include "main/send/fileout/AstroDocument.h"
#include "main/send/fileout/FileOutWriters.h"
#include "main/send/frame/Escape.h"
#include "main/send/frame/WriterFrame.h"

namespace qz::send {

SendResultCode AstroEdit(SendContext& ctx)
{
    AstroLayout layout;
    layout.writer = "AstroEdit";
    layout.second = false;
    layout.receptionOther = ctx.keyNo;
    layout.stem = [](const SendEnvironment& env, const ResultHeader& h) {
        return GeneratedName(env)
            .Fixed("LABO")
            .Outside(h.kanjyaId)
            .Fixed("_")
            .Clock("%Y%m%d")
            .Fixed("_")
            .Outside(h.keyNo)
            .Fixed("_")
            .Clock("%H%M%S")
            .Text();
    };
    layout.head = [&ctx](const AstroRecord& r) {
        const std::string& sex = r.patient.sex;
        return "<patient>\r\n" + XmlElement("patient_id", r.header.kanjyaId) +
               XmlElement("pat_kanji_name", r.patient.name) + XmlElement("pat_kana_name", r.patient.kana) +
               XmlElement("patient_sex", sex == "1" ? "M" : sex == "2" ? "F" : "O") +
               XmlElement("pat_birth_date", r.patient.birthYmd) + "</patient>\r\n<labo_sample>\r\n" +
               "<labo_num>0</labo_num>\r\n" + XmlElement("recept_date", r.header.kensaYmd) +
               XmlElement("recept_time", r.header.kensaHm) + XmlElement("recept_num", r.reception) +
               XmlElement("sample_date", r.header.kensaYmd) + XmlElement("sample_time", r.header.kensaHm) +
               "<dialysis_type>0</dialysis_type>\r\n" + XmlElement("report_date", LocalTime(ctx.env, "%Y%m%d")) +
               XmlElement("report_time", LocalTime(ctx.env, "%H%M%S")) +
               "<last_report>2</last_report>\r\n<urine />\r\n</labo_sample>\r\n";
    };
    layout.block = [](const AstroItem& a, int id) {
        return "<labo id=\"" + std::to_string(id) + "\">\r\n" + XmlElement("item_num", a.number) +
               "<item_sub_num>0</item_sub_num>\r\n" + AstroOptional("high_low", a.flag) +
               XmlElement("str_result", a.value) + XmlElement("result_up_low", a.resultCode) +
               XmlElement("item_name", a.name) + "<sub_name></sub_name>\r\n" +
               XmlElement("normal_male_low", a.maleLow) + XmlElement("normal_male_height", a.maleHigh) +
               XmlElement("normal_famale_low", a.femaleLow) + XmlElement("normal_famale_height", a.femaleHigh) +
               XmlElement("normal_up_low", a.rangeCode) + XmlElement("unit", a.unit) + "</labo>\r\n";
    };
    layout.tail = "</root>\r\n";
    return AstroSend(ctx, layout);
}

} // namespace qz::send
