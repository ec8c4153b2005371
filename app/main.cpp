// SPDX-License-Identifier: GPL-3.0-or-later
// srtpair: the window program. "srtpair A.srt B.srt" opens A as SRT 1 and B
// as SRT 2, as a file manager or the desktop entry passes them.

#include "FileName.h"
#include "Unit1.h"

#include <QApplication>

#include <cstdio>
#include <string_view>

namespace {

// --help and --version are answered on the terminal, before any window
// (and without a display); true when one was.
bool Answered(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--help" || argument == "-h") {
            std::fputs("Usage: srtpair [SRT1 [SRT2]]\n"
                       "Opens the window that builds one bilingual subtitle file out of two SubRip files;\n"
                       "SRT1 and SRT2, when given, are opened as \"SRT 1\" and \"SRT 2\".\n"
                       "The same from a shell, and more: srtpair-cli --help\n",
                       stdout);
            return true;
        }
        if (argument == "--version" || argument == "-v") {
            std::fputs("srtpair " SRTPAIR_VERSION "\n", stdout);
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (Answered(argc, argv))
        return 0;
    QApplication application(argc, argv);  // takes Qt's own options out of argv
    SetUpApplication();
    TForm1 Form1;
    Form1.show();
    QStringList paths;
    for (int i = 1; i < argc && paths.size() < 2; ++i)
        paths << AbsolutePath(DecodeFileName(QByteArrayView(argv[i])));  // as the open dialog gives it
    Form1.OpenFiles(paths);
    return QApplication::exec();
}
