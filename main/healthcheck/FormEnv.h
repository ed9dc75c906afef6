#pragma once
// What a health-check window needs of the program: the results database, the settings held since
// start, the data folder (QZ_SEQ.DAT is read anew at each opening), message boxes, the clock and
// the personal-sheet printing. The services file of the main program fills it; tests fill it with
// fakes.
#include "main/detail/DetailUi.h"

#include <filesystem>
#include <functional>
#include <string>

class QWidget;

namespace qz { class Settings; }
namespace qz::sql { class Database; }

namespace qz::healthcheck {

struct FormEnv {
    qz::sql::Database* db = nullptr;
    const qz::Settings* settings = nullptr;
    std::filesystem::path dataFolder;
    // Null: message boxes on the screen.
    qz::detail::Prompter* prompter = nullptr;
    std::string msgTitle = "QZ_Varnet";
    // Name of the health-check slot (the items' instrument name).
    std::string kikiName;
    // Today as "YYYYMMDD" (judgement age, insurance-card check day).
    std::function<std::string()> today;
    // The print dialog: false when cancelled, else `printer` names the chosen device.
    std::function<bool(std::string& printer)> choosePrinter;
    // Prints the personal sheet of a record; the failure's (message, title), empty when printed.
    std::function<std::pair<std::string, std::string>(const std::string& keyNo, const std::string& printer)> printSheet;
    // Prints health-check sheet 1..4 of the 9080 record; the failure's (message, title) as above.
    std::function<std::pair<std::string, std::string>(const std::string& keyNo, const std::string& printer, int sheet)>
        printSheet9080;
    // The lab-value request to the linked patient-record product's page (patient ID, "YYYY/MM/DD");
    // empty: the lab-value fetch reports that it is not available.
    std::function<void(const std::string& id, const std::string& date)> laboRequest;
};

// Opens a health-check window modally on the record `keyNo`; true when it stored (the caller then
// refreshes its lists). A record without header shows its message and opens nothing.
template <typename Form>
bool ShowForm(const FormEnv& env, const std::string& keyNo, QWidget* parent)
{
    Form form(env, keyNo, parent);
    if (!form.loaded()) return false;
    form.exec();
    return form.stored();
}

} // namespace qz::healthcheck
