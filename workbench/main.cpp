// Start-up of tavlo. The main window arrives with the workbench; until then a plain window
// shows that the program, its libraries and its shipped files are in place.
#include "core/OveltCommon.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include <clocale>

int main(int argc, char* argv[])
{
    // ODBC drivers without wide entry points rely on the C library's locale for UTF-8 text.
    std::setlocale(LC_ALL, "");
    InitOveltCommon();
    int rc;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Tavlo"));
        QMainWindow window;
        window.setWindowTitle(QStringLiteral("Tavlo"));
        auto* label = new QLabel(QStringLiteral("Tavlo %1 - %2 command and %3 query keywords loaded.")
                                     .arg(QStringLiteral(TAVLO_FILE_VERSION))
                                     .arg(CommandKeywords.size())
                                     .arg(QueryKeywords.size()));
        label->setAlignment(Qt::AlignCenter);
        window.setCentralWidget(label);
        window.resize(620, 480);
        window.show();
        rc = app.exec();
    }
    DoneOveltCommon();
    return rc;
}
