#pragma once
// One QApplication for the tests of a binary, created on first use (needs a display: run
// these tests under xvfb-run). Settings go to Qt's test location, never the user's own.
#include <QApplication>
#include <QStandardPaths>

namespace tablora::testing {

inline QApplication& qtTestApp() {
    static int argc = 1;
    static char name[] = "tablora-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        QStandardPaths::setTestModeEnabled(true);
        return new QApplication(argc, argv);
    }();
    return *app;
}

} // namespace tablora::testing
