#include "support/modal_hook.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>

namespace levrano::test {

ModalHook::ModalHook(Action act) : act_(std::move(act)) { qApp->installEventFilter(this); }

ModalHook::~ModalHook() { qApp->removeEventFilter(this); }

// The Show event comes before the dialog's modal loop runs: acting at once would close a dialog
// whose loop then starts and never ends. Posted, the action is the loop's first event.
bool ModalHook::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Show) return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || !dialog->isModal()) return false;
    QMetaObject::invokeMethod(
        this,
        [this, shown = QPointer<QDialog>(dialog)] {
            if (shown && shown->isVisible()) act_(*shown);
        },
        Qt::QueuedConnection);
    return false;
}

}  // namespace levrano::test
