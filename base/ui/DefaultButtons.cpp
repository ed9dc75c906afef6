#include "base/ui/DefaultButtons.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>

namespace qz {
namespace {

// Qt's own dialogs, whose buttons answer Enter as those dialogs mean them to.
bool IsStandardDialog(const QWidget* window)
{
    for (const char* name : {"QMessageBox", "QFileDialog", "QAbstractPrintDialog", "QPageSetupDialog",
                             "QPrintPreviewDialog", "QInputDialog", "QColorDialog", "QFontDialog",
                             "QProgressDialog", "QErrorMessage", "QWizard"})
        if (window->inherits(name)) return true;
    return false;
}

// Every button is polished before its window first shows, so before a dialog picks its first
// auto-default button as the default.
class AutoDefaultOff : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Polish) {
            auto* button = qobject_cast<QPushButton*>(watched);
            if (button && !button->isDefault() && !IsStandardDialog(button->window())) button->setAutoDefault(false);
        }
        return false;
    }
};

} // namespace

void PressOnlyDefaultButtonsOnEnter(QApplication& app)
{
    app.installEventFilter(new AutoDefaultOff(&app));
}

} // namespace qz
