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
    // TODO(lead): once the document window is in, create the engines here and hand them over
    // before the load step, which runs the Word check through them:
    //   platform::engine::ExcelEngine excel(form.clipboard());
    //   platform::engine::WordEngine word(form.clipboard(), presenter, &htmlReader);
    //   form.setAutomation(&word, &excel);
    form.Form_Load();
    form.show();
    return app.exec();
}
