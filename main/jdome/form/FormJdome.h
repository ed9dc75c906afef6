#pragma once
// The J-DOME registry entry window ("糖尿病データベース(J-Dome)データ入力"), opened modally on one
// result set of the pseudo-instrument 2380: the header and patient, the 84 answers and lab values
// on seven tabs, the patient's earlier registry records with copy and display, the lab-value fetch
// and the store. Controls carry their names as object names (TxtKanjyaid, OpTuuin1..6,
// ChkToounyo1..10, LViewPast, ucXTab11 ...).
//
//   ShowForm<FormJdome>(env, keyNo, parent)   (main/healthcheck/FormEnv.h)
#include "main/healthcheck/FormEnv.h"

#include <QDialog>

#include <memory>
#include <string>

namespace qz::healthcheck { class LaboWait; }

namespace qz::jdome {

class FormJdome : public QDialog {
    Q_OBJECT
public:
    FormJdome(const qz::healthcheck::FormEnv& env, std::string keyNo, QWidget* parent = nullptr);
    ~FormJdome() override;

    // False when the record has no header: the message was shown and the window is not to open.
    bool loaded() const { return loaded_; }
    bool stored() const { return stored_; }
    // The record the window shows and stores into (a past record displayed from the list changes it).
    const std::string& keyNo() const { return keyNo_; }
    int pastCount() const { return pastCnt_; }
    qz::healthcheck::LaboWait& laboWait();

    // The operator's actions (the buttons and the list call these; tests may too).
    // The search also lists the searched patient's earlier records.
    void search();
    void update();
    // The last ticked earlier record's answers come in (consent is asked anew); the patient and
    // date shown stay, so a store never writes the source record's patient into this record.
    void copyPast();
    // Double click on the past-data list: the selected row's record becomes the window's record.
    void openPast();
    void fetchLabo();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Ui;
    void build();
    bool formLoad();
    void komokuSet();
    bool kensaHeadDisp(const std::string& key, int copyFlg);
    void kensaBodyDisp(const std::string& key, int copyFlg);
    void kensaPast();
    void showPatient(const std::string& id);

    qz::healthcheck::FormEnv env_;
    std::string keyNo_;
    std::unique_ptr<Ui> ui_;
    bool loaded_ = false;
    bool stored_ = false;
    std::string kanjyaIdDisp_;   // the patient whose earlier records the list shows
    std::string kensaYmdDisp_;   // the examination date shown after the header load
    std::string kensaYmdKeep_;   // the date kept across a copy
    int pastCnt_ = 0;
};

} // namespace qz::jdome
