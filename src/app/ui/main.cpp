// Tablora: gathers the used range of many workbooks into one document.
#include "app/ui/form1.h"

#include <QApplication>
#include <QFont>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tablora"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tablora"));
    // Closing the main window ends the program; hidden windows (the splash) do not keep it alive.
    QApplication::setQuitOnLastWindowClosed(true);
    // Arial metrics: where no Arial is installed, Liberation Sans has the same widths.
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));

    tablora::ui::Form1 form;
    form.Form_Load();
    form.show();
    return app.exec();
}
