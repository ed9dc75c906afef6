#include "base/database/Kanjya.h"
#include "base/foundation/AtomicFile.h"
#include "base/orders/OrderReaders.h"
#include "tests/base/orders/OrderFixture.h"
#include "tests/support/ScopedLocale.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

namespace fs = std::filesystem;
using qz::orders::OrderXmlWorkRequest;
using qz::test::OrderTest;

std::chrono::system_clock::time_point At(int h)
{
    return std::chrono::system_clock::from_time_t(qz::test::LocalTime(2024, 5, 6, h, 8, 9));
}

TEST_F(OrderTest, WorkRequestIsTheOneLineDocumentWithEscapedText)
{
    qz::db::KanjyaSaveKomoku(db, "123", "", "ヤマダ\u3000<&タロウ", "", "イヌ(ネコ)", "メスSPAY", "");
    const fs::path folder = dir.root() / "xml";
    fs::path written;
    ASSERT_EQ(OrderXmlWorkRequest(db, "123", folder, At(19), &written), "");
    EXPECT_EQ(written, folder / "0000000123_20240506190809.xml");
    std::string bytes;
    qz::ReadFileBytes(written, bytes);
    EXPECT_EQ(bytes,
              "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE message SYSTEM \"work_request_20.dtd\">"
              "<message message_id=\"0001\" message_dt=\"05/06/2024 07:08:09 PM\" message_type=\"Work_Request\" "
              "message_sub_type=\"New\" message_dtd_version_number=\"2.0\"><header><from_application_id>"
              "</from_application_id><to_application_id></to_application_id></header><body>"
              "<work_request requisition_number=\"20240506190809\"><client client_id=\"123\"><first_name>&lt;&amp;タロウ"
              "</first_name><last_name>ヤマダ</last_name></client><patient patient_id=\"123\" patient_species=\"CANINE\" "
              "patient_gender=\"FEMALE_INTACT\"><patient_name>ヤマダ &lt;&amp;タロウ</patient_name><patient_breed>"
              "</patient_breed><patient_birth_dt></patient_birth_dt><patient_weight patient_weight_uom=\"kgs\"><weight>"
              "</weight></patient_weight></patient><doctor><first_name></first_name><last_name></last_name></doctor>"
              "<!-- There will be one or more services. --><service_add><service_cd></service_cd></service_add>"
              "</work_request></body></message>");

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_doctype));
    pugi::xml_node patient = doc.child("message").child("body").child("work_request").child("patient");
    EXPECT_STREQ(patient.child_value("patient_name"), "ヤマダ <&タロウ");
    EXPECT_STREQ(patient.attribute("patient_id").value(), "123");
}

TEST_F(OrderTest, WorkRequestCodesNamesAndRefusals)
{
    struct Case { const char* species; const char* sex; const char* speciesCode; const char* sexCode; };
    for (const Case& c : {Case{"ｳｻｷﾞ", "spay", "RABBIT", ""}, Case{"鳥", "CAST", "AVIAN", "MALE_NEUTERED"},
                          Case{"", "オス", "OTHER", "MALE_INTACT"}}) {
        std::string x = qz::orders::WorkRequestXml("1", "ネコ", c.species, c.sex, At(0));
        EXPECT_NE(x.find(std::string("patient_species=\"") + c.speciesCode + "\" patient_gender=\"" + c.sexCode + "\""),
                  std::string::npos) << c.species;
        EXPECT_NE(x.find("message_dt=\"05/06/2024 12:08:09 AM\""), std::string::npos);
        EXPECT_NE(x.find("<first_name></first_name><last_name>ネコ</last_name>"), std::string::npos);
    }
    // The ID in the file name cannot leave the folder.
    const fs::path folder = dir.root() / "xml";
    fs::path written;
    ASSERT_EQ(OrderXmlWorkRequest(db, "../A/b", folder, At(1), &written), "");
    EXPECT_EQ(written, folder / "___A_b_20240506010809.xml");
    EXPECT_EQ(OrderXmlWorkRequest(db, "1", "", At(1)), qz::orders::kXmlFolderMissing);
    EXPECT_NE(OrderXmlWorkRequest(db, "1", dir.root() / "no" / "parent", At(1)), "");
}

TEST(WorkRequest, MessageTimeSaysAmOrPmUnderTheSitesLocale)
{
    qz::test::ScopedLocale japanese;
    ASSERT_TRUE(japanese.active()) << qz::test::kSiteLocale << " is missing: run scripts/install-deps.sh";
    struct Case { int hour; const char* time; };
    for (const Case& c : {Case{0, "05/06/2024 12:08:09 AM"}, Case{11, "05/06/2024 11:08:09 AM"},
                          Case{12, "05/06/2024 12:08:09 PM"}, Case{19, "05/06/2024 07:08:09 PM"}}) {
        const std::string x = qz::orders::WorkRequestXml("1", "ネコ", "", "", At(c.hour));
        EXPECT_NE(x.find(std::string("message_dt=\"") + c.time + "\""), std::string::npos) << c.time;
        EXPECT_EQ(x.find("午"), std::string::npos) << c.time;
    }
}

} // namespace
