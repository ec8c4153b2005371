// SPDX-License-Identifier: GPL-3.0-or-later
// srtpair: the window program.

#include "Unit1.h"

#include <QApplication>
#include <QDirIterator>
#include <QIcon>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("srtpair"));
    // No display name: X11 window managers would be shown it after every
    // dialog's caption. The main window carries the application title.
    QApplication::setQuitOnLastWindowClosed(true);
    QApplication::setDesktopFileName(QStringLiteral("io.github.srtpair.SrtPair"));
    QIcon icon;
    for (QDirIterator it(QStringLiteral(":/icons/hicolor"), QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = it.next();
        if (file.endsWith(QLatin1String(".png")))
            icon.addFile(file);
    }
    QApplication::setWindowIcon(icon);

    TForm1 Form1;
    Form1.show();
    return QApplication::exec();
}
