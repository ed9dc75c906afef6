#pragma once
// The same-day view ("検査情報（同一日の検査表示）"): a modal dialog over the main window listing
// every record of a patient on one day and their items. Its logic lives in SameDayModel; this
// class places the controls (twips / 15 = pixels) and passes ticks, clicks and typed values in.
#include "main/detail/FormDataEdit.h"
#include "main/detail/RecordLayout.h"
#include "main/detail/SameDayModel.h"

#include <QDialog>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qz::controls { class XPContainer; }

namespace qz::detail {


class FormDataEdit2 : public QDialog {
    Q_OBJECT
public:
    // `prompter` null: message boxes on the screen.
    FormDataEdit2(qz::sql::Database& db, DetailSettings settings, const std::string& kanjyaId,
                  const std::string& ymd, Prompter* prompter = nullptr, ItemSendFn send = {}, PageOpenFn page = {},
                  QWidget* parent = nullptr);
    ~FormDataEdit2() override;

    SameDayModel& model() { return *model_; }
    bool dataEdited() const { return model_->dataEdited(); }
    // The patient of the view afterwards (an update replaces it by the typed ID).
    std::string selectedKanjyaId() const { return model_->selectedKanjyaId(); }

    // The operator's actions (the buttons and menus call these; tests may too).
    void redisplay();
    void update();
    void remove();
    void send();
    void lookup();
    void back();
    void next();
    void openLinkedPage();
    // Ticks the day row or the item row `row` (0-based, display order).
    void tickDay(int row, bool ticked);
    void tickItem(int row, bool ticked);

private:
    void Refresh();
    void ShowBarcode();
    std::vector<std::string> TickedDays() const;
    void ShowGlucoseMenu(const QPoint& pos);

    std::unique_ptr<DialogPrompter> ownPrompter_;
    std::unique_ptr<SameDayModel> model_;
    std::size_t shownFill_ = 0;

    twips::PatientFields patient_;
    QLabel* barcode_ = nullptr;
    QPushButton* qzb_ = nullptr;
    controls::XPContainer* dayBox_ = nullptr;
    QTreeWidget* days_ = nullptr;
    QTreeWidget* items_ = nullptr;
};

} // namespace qz::detail
