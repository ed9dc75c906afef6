#pragma once
// The same-day view ("検査情報（同一日の検査表示）"): a modal dialog over the main window listing
// every record of a patient on one day and their items. Its logic lives in SameDayModel; this
// class places the controls (twips / 15 = pixels) and passes ticks, clicks and typed values in.
#include "main/detail/FormDataEdit.h"
#include "main/detail/SameDayModel.h"

#include <QDialog>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qz::detail {

// Layout helpers of the record windows, whose places are given in twips (15 to a pixel).
namespace twips {
QRect Rect(int left, int top, int width, int height);
template <typename W>
W* Place(QWidget* parent, QRect r)
{
    auto* w = new W(parent);
    w->setGeometry(r);
    return w;
}
QLabel* Caption(QWidget* parent, const char* text, QRect r);
QPushButton* Button(QWidget* parent, const char* text, QRect r);
// Sets the two sex options (0 none, 1 男, 2 女), which may both be off.
void SetSex(QRadioButton* male, QRadioButton* female, int sex);
// Runs `onEnter` when Enter is pressed in `box`; the key still reaches the box.
void OnEnter(QWidget* box, std::function<void()> onEnter);
// Centres the dialog on the screen, or puts it at the configured place (pixels).
void PlaceWindow(QWidget* window, const DetailSettings& s);
// The frame of a record window: caption, fixed border, white face and its "ファイル(&F)" menu,
// whose height is returned in `menuHeight`.
QMenu* Frame(QDialog* window, const char* title, int& menuHeight);
// The patient fields of the views at their places in the patient box.
struct PatientFields {
    QLineEdit* id = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* kana = nullptr;
    QRadioButton* male = nullptr;
    QRadioButton* female = nullptr;
    QLabel* animal = nullptr;
};
PatientFields AddPatientFields(QGroupBox* box);
void ShowPatient(const PatientFields& f, const PatientBox& p);
// The glucose popup over the row of `list` at `pos` (which becomes the selected row, null when
// there is none): entry 1.. a category, 12 the undo, 0 nothing chosen.
int GlucoseMenu(QWidget* parent, QTreeWidget* list, const QPoint& pos, const std::vector<Examiner>& categories,
                QTreeWidgetItem*& row);
} // namespace twips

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
    QGroupBox* dayBox_ = nullptr;
    QTreeWidget* days_ = nullptr;
    QTreeWidget* items_ = nullptr;
};

} // namespace qz::detail
