#pragma once
// The entry window of the 9080 employee health check ("健診データ入力"), opened modally on one
// result set. Its logic runs on the shared health-check units: the header checks, the Enter walk,
// the item binding, the one-transaction store, the judgement and the lab-value hand-over.
//
//   ShowForm<FormKenshin9080>(env, keyNo, parent)   (FormEnv.h)
#include "main/healthcheck/FormEnv.h"
#include "main/healthcheck/HandOverSettings.h"
#include "main/healthcheck/LaboWait.h"

#include "base/foundation/SettingsTables.h"

#include <QDialog>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QProcess;
class QPushButton;

namespace qz { class Settings; class ucXTab; }
namespace qz::sql { class Database; }
namespace qz::detail { class Prompter; }

namespace qz::healthcheck {

class EnterWalkDriver;
class FormBinding;

class FormKenshin9080 : public QDialog {
public:
    FormKenshin9080(const FormEnv& env, std::string keyNo, QWidget* parent = nullptr);
    ~FormKenshin9080() override;

    bool loaded() const { return opened_; }
    bool stored() const { return dataEdited_; }
    bool changed() const { return changed_; }
    const std::filesystem::path& imagePath() const { return imagePath_; }
    LaboWait& laboWait() { return *laboWait_; }

    // The operator's actions (buttons call these; tests may too).
    void search();
    void update();
    void judge();
    void fetchLabo();
    void printSheet(int sheet);
    void editImage();
    void resetImage();

    void reject() override;

private:
    void build();
    void komokuSet();
    bool showHead();
    void showBody();
    void showItem(const std::string& code, const std::string& value);
    void applyHearing(const std::string& method);
    void showPatient(const std::string& id);
    void onSexClicked(int index);
    void onKensaClicked(int index);
    void prepareImage();
    void showImage();
    void markChanged() { changed_ = true; }
    void laboDone(const LaboOutcome& outcome);
    std::string fieldText(std::string_view name) const;
    void focusSelect(const std::string& name);
    void message(const std::string& text, int icon, const std::string& title = {});
    bool confirm(const std::string& text);

    template <typename W = QWidget>
    W* at(std::string_view name) const;

    FormEnv env_;
    std::string keyNo_;
    HandOverSettings handOver_;
    qz::SettingsTables tables_;   // the physician and criteria files, read at each opening
    std::filesystem::path dataFolder_;
    std::unique_ptr<FormBinding> binding_;
    EnterWalkDriver* walk_ = nullptr;
    LaboWait* laboWait_ = nullptr;
    QProcess* editor_ = nullptr;
    qz::ucXTab* tabs_ = nullptr;
    QButtonGroup* sexGroup_ = nullptr;
    QButtonGroup* kensaGroup_ = nullptr;
    QLabel* picture_ = nullptr;

    bool opened_ = false;
    bool dataEdited_ = false;
    bool changed_ = false;
    bool loadDone_ = false;
    std::string sexCd_;
    std::string kanjyaKiou_;
    std::string oldOpKensa_;
    std::string sangyoDefault_;
    std::filesystem::path imagePath_;
    std::map<std::string, std::string, std::less<>> shown_;    // values as the load left them
    std::map<std::string, std::string, std::less<>> loaded_;   // values the database held at the load
    std::map<std::string, std::string> listTexts_;              // remembered list texts
};

} // namespace qz::healthcheck
