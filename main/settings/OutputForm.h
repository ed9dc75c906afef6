#pragma once
// An output-target settings window: one row of OutputForms() shown on the settings-form frame.
#include "main/settings/OutputForms.h"
#include "main/settings/SettingsForm.h"

#include <map>

class QCheckBox;
class QLineEdit;

namespace qz::settings {

// Windows an output window opens from its own buttons, by name ("FormOrderToshiba"); a button
// whose opener is not given is left out.
using FormOpeners = std::map<std::string, std::function<void(QWidget* parent)>>;

class OutputForm : public SettingsForm {
    Q_OBJECT
public:
    OutputForm(const OutputFormRow& row, qz::Settings& settings, FormEnv env, const FormOpeners& openers = {},
               QWidget* parent = nullptr);

    OutputFormModel& model() { return model_; }
    QLineEdit* box(const std::string& name) const;
    QCheckBox* tick(const std::string& name) const;
    QmButtonXPSilver* updateButton() const { return update_; }
    // The update button: the boxes into the model, the save, the model's values back (a check may
    // have filled a box).
    bool update();

private:
    void showField(const OutputField& f);

    OutputFormModel model_;
    QmButtonXPSilver* update_ = nullptr;
};

} // namespace qz::settings
