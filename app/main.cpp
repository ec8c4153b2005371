// srtpair: the window program.

#include "Unit1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("srtpair"));
    QApplication::setApplicationDisplayName(kApplicationTitle);
    QApplication::setQuitOnLastWindowClosed(true);

    TForm1 Form1;
    Form1.show();
    return QApplication::exec();
}
