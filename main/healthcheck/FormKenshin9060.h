#pragma once
// The entry window of the specific health check ("特定健診データ入力", instrument 9060) on one
// result set: header, patient with insurance and address, the 63 items on four tabs, the
// metabolic-syndrome judgement and guidance level, the patient search, the store and the personal
// sheet. Every named control carries its name as object name (TxtCm, OpKiou1, comboIshi...).
#include "main/healthcheck/FormEnv.h"

#include <QDialog>

#include <array>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;

namespace qz::healthcheck {

class FormKenshin9060 : public QDialog {
    Q_OBJECT
public:
    FormKenshin9060(const FormEnv& env, std::string keyNo, QWidget* parent = nullptr);
    ~FormKenshin9060() override;

    // False when the record has no header: the message was shown and the window is not to open.
    bool loaded() const { return loaded_; }
    // True once a store went through (the main window then refreshes its lists).
    bool stored() const { return stored_; }

    // The operator's actions (buttons and menus call these; tests may too).
    void search();
    void store();
    void print();
    void judge();
    // The BMI from height and weight, as when the BMI box gets the focus.
    void bmiCalc();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Ui;
    void build();
    void itemsInit();
    bool headDisp();
    void bodyDisp();
    void showPatient(const std::array<std::string, 15>& p, bool searched);
    void clearPatient(bool withBirth);

    FormEnv env_;
    std::string keyNo_;
    std::unique_ptr<Ui> ui_;
    bool loaded_ = false;
    bool stored_ = false;
};

} // namespace qz::healthcheck
