#pragma once
// The entry window of the 9050 health check ("健診データ入力") on one result set: header and patient,
// the 17 typed items (body, vision, hearing, blood pressure) with BMI and weights computed on
// Enter in the weight box, every stored item of the set in a list, and the store that adds the
// eight evaluation grades. Named controls carry their names as object names (TxtSname0..16...).
#include "main/healthcheck/FormEnv.h"

#include <QDialog>

#include <array>
#include <memory>
#include <string>

namespace qz::healthcheck {

class FormKenshin9050 : public QDialog {
    Q_OBJECT
public:
    FormKenshin9050(const FormEnv& env, std::string keyNo, QWidget* parent = nullptr);
    ~FormKenshin9050() override;

    // False when the record has no header: the message was shown and the window is not to open.
    bool loaded() const { return loaded_; }
    bool stored() const { return stored_; }

    void search();
    void store();
    // Enter in typed box `index` (0 to 16).
    void enterIn(int index);
    // BMI, standard and upper-limit weight from height and weight (Enter in the weight box).
    void bmiCalc();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Ui;
    void build();
    bool headDisp();
    void bodyDisp();
    void showPatient(const std::string& id, bool searched);

    FormEnv env_;
    std::string keyNo_;
    std::unique_ptr<Ui> ui_;
    bool loaded_ = false;
    bool stored_ = false;
};

} // namespace qz::healthcheck
