#include "config/dialog_form.h"

#include <QCheckBox>
#include <QDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <limits>

#include "platform/qt_text.h"

namespace levrano::form {

namespace {
// A fully transparent icon, so that the window manager does not show the host's icon.
QIcon NoIcon() {
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    return QIcon(blank);
}
}  // namespace

void SetUp(QDialog* form, int clientWidth, int clientHeight) {
    form->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    form->setFixedSize(clientWidth, clientHeight);
    form->setWindowIcon(NoIcon());
    QFont font = form->font();
    font.setPixelSize(11);
    form->setFont(font);
    QScreen* screen = form->parentWidget() ? form->parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) form->move(screen->availableGeometry().center() - QPoint(clientWidth / 2, clientHeight / 2));
}

QLabel* NewLabel(QWidget* parent, const QRect& geometry, std::string_view text) {
    auto* label = new QLabel(ToQString(text), parent);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QLineEdit* NewDigitsBox(QWidget* parent, const QRect& geometry) {
    auto* box = new QLineEdit(parent);
    box->setGeometry(geometry);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setMaxLength(std::numeric_limits<int>::max());
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), box));
    return box;
}

QPushButton* NewButton(QWidget* parent, const QRect& geometry, std::string_view text) {
    auto* button = new QPushButton(ToQString(text), parent);
    button->setGeometry(geometry);
    return button;
}

QCheckBox* NewCheckBox(QWidget* parent, const QRect& geometry, std::string_view text) {
    auto* box = new QCheckBox(ToQString(text), parent);
    box->setGeometry(geometry);
    return box;
}

}  // namespace levrano::form
