#pragma once
// One QApplication for the document window tests; settings and files stay in test locations.
#include <QApplication>
#include <QStandardPaths>

namespace tablora::doc::window::test {

inline QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "tablora-window-tests";
    static char* argv[] = {name, nullptr};
    QStandardPaths::setTestModeEnabled(true);
    // Never destroyed: widgets and documents of the tests may still exist at exit.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

} // namespace tablora::doc::window::test
