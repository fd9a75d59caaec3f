// Building the module's dialog forms in code: the frame every form shares and the few kinds of
// control both dialogs place. Texts are Windows-1251; geometry is relative to the parent's client
// area.
#pragma once

#include <QObject>
#include <QRect>
#include <string_view>

class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace levrano::form {

// Fixed client size, dialog frame without minimise and maximise buttons, no icon, the
// 11-pixel font, centred on the screen.
void SetUp(QDialog* form, int clientWidth, int clientHeight);
QLabel* NewLabel(QWidget* parent, const QRect& geometry, std::string_view text);
// One-line edit that takes digits only, right-aligned, without a length limit.
QLineEdit* NewDigitsBox(QWidget* parent, const QRect& geometry);
QPushButton* NewButton(QWidget* parent, const QRect& geometry, std::string_view text);
QCheckBox* NewCheckBox(QWidget* parent, const QRect& geometry, std::string_view text);

// Gives a control the name by which the dialog's users find it.
template <typename T>
T* Named(T* control, const char* name) {
    control->setObjectName(QLatin1String(name));
    return control;
}

}  // namespace levrano::form
