#include "platform/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "common/cp1251.h"
#include "platform/host_window.h"
#include "platform/qt_text.h"

namespace levrano {

void ShowMessageBox(std::string_view caption, std::string_view text, void* owner) {
    if (!WidgetsWorkOnThisThread()) {
        std::fprintf(stderr, "%s: %s\n", cp1251::ToUtf8(caption).c_str(), cp1251::ToUtf8(text).c_str());
        return;
    }
    QWidget* parent = static_cast<QWidget*>(owner);
    if (!parent) parent = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Critical, ToQString(caption), ToQString(text), QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace levrano
