// ASTRO, second layout: order, study and effect sections, the item blocks inside the sample
// section; the document is named after the patient, the date, the time and the key.
#include "main/send/fileout/AstroDocument.h"
#include "main/send/fileout/FileOutWriters.h"
#include "main/send/frame/Escape.h"
#include "main/send/frame/WriterFrame.h"

namespace qz::send {

SendResultCode AstroEdit2(SendContext& ctx)
{
    AstroLayout layout;
    layout.writer = "AstroEdit2";
    layout.second = true;
    layout.receptionOther = ctx.keyNo + ctx.kikiCd;
    layout.stem = [](const SendEnvironment& env, const ResultHeader& h) {
        return GeneratedName(env)
            .Fixed("ASRLB_")
            .Outside(h.kanjyaId)
            .Fixed("_")
            .Clock("%Y%m%d")
            .Fixed("_")
            .Clock("%H%M%S")
            .Fixed("_")
            .Outside(h.keyNo)
            .Text();
    };
    layout.head = [&ctx](const AstroRecord& r) {
        const std::string& sex = r.patient.sex;
        return "<order>\r\n<update_type>0</update_type>\r\n</order>\r\n<study>\r\n" +
               XmlElement("study_date", r.header.kensaYmd) + XmlElement("study_time", r.header.kensaHm) +
               XmlElement("study_number", r.header.kentaiNo) + XmlElement("modality", ctx.kikiCd) +
               XmlElement("patient_id", r.header.kanjyaId) + XmlElement("pat_kanji_name", r.patient.name) +
               XmlElement("pat_kana_name", r.patient.kana) +
               XmlElement("patient_sex", sex == "1" ? "1" : sex == "2" ? "2" : "0") +
               XmlElement("pat_birth_date", r.patient.birthYmd) + "</study>\r\n<effect>\r\n" +
               XmlElement("accept_date", r.header.kensaYmd) + XmlElement("accept_time", r.header.kensaHm) +
               XmlElement("accept_no", r.reception) +
               "<effect_status>6</effect_status>\r\n</effect>\r\n<labo_sample>\r\n<sample_type>0</sample_type>\r\n";
    };
    layout.block = [](const AstroItem& a, int id) {
        return "<labo id=\"" + std::to_string(id) + "\">\r\n" + XmlElement("item_num", a.number) +
               "<item_sub_num>0</item_sub_num>\r\n" + XmlElement("item_name", a.name) + "<sub_name />\r\n" +
               AstroOptional("high_low", a.flag) + XmlElement("str_result", a.value) +
               XmlElement("result_up_low", a.resultCode) + XmlElement("normal_male_low", a.maleLow) +
               XmlElement("normal_male_height", a.maleHigh) + XmlElement("normal_female_low", a.femaleLow) +
               XmlElement("normal_female_height", a.femaleHigh) + XmlElement("normal_up_low", a.rangeCode) +
               XmlElement("unit", a.unit) + "</labo>\r\n";
    };
    layout.tail = "</labo_sample>\r\n</root>\r\n";
    return AstroSend(ctx, layout);
}

} // namespace qz::send
