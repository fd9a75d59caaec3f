// Acting on modal dialogs and message boxes as they open, from inside their own modal loop: an
// event filter on the application sees each dialog's Show event and posts the action, which the
// dialog's loop runs as its first event. Nothing polls and nothing waits on a timer.
//
//     ModalHook closer([](QDialog& d) { d.reject(); });
//     ShowError(...);  // returns once the hook has closed the box
#pragma once

#include <QObject>
#include <functional>

class QDialog;
class QEvent;

namespace levrano::test {

class ModalHook final : public QObject {
public:
    using Action = std::function<void(QDialog&)>;

    // `act` runs once for every dialog (message boxes included) shown modally while the hook lives.
    explicit ModalHook(Action act);
    ~ModalHook() override;

    ModalHook(const ModalHook&) = delete;
    ModalHook& operator=(const ModalHook&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Action act_;
};

}  // namespace levrano::test
