// SPDX-License-Identifier: GPL-3.0-or-later
// srtpair-gen: writes the benchmark input files.
//   srtpair-gen pair CHARS DIR        DIR/pair-CHARS.en.srt and DIR/pair-CHARS.ru.srt
//   srtpair-gen blank-lines N FILE    N line breaks
//   srtpair-gen long-run N FILE       one block with N continuation lines
//   srtpair-gen no-blank CHARS FILE   realistic blocks without blank lines
//   srtpair-gen from5 CHARS FILE      realistic blocks numbered from 5

#include "Generator.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

using namespace Generator;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        QTextStream(stderr) << "usage: srtpair-gen pair|blank-lines|long-run|no-blank|from5 N PATH\n";
        return 2;
    }
    const QString kind = args.at(1);
    const qsizetype n = args.at(2).toLongLong();
    const QString path = args.at(3);
    bool ok = false;
    if (kind == QLatin1String("pair")) {
        QDir().mkpath(path);
        const QString en = RealisticSrt(TLanguage::Latin, n);
        const QString ru = RealisticSrt(TLanguage::Cyrillic, n, CountBlocks(en));
        const QString base = QDir(path).filePath(QStringLiteral("pair-%1").arg(n));
        ok = WriteUtf8(base + QStringLiteral(".en.srt"), en) && WriteUtf8(base + QStringLiteral(".ru.srt"), ru);
    } else if (kind == QLatin1String("blank-lines")) {
        ok = WriteUtf8(path, BlankLines(n));
    } else if (kind == QLatin1String("long-run")) {
        ok = WriteUtf8(path, LongContinuationRun(n));
    } else if (kind == QLatin1String("no-blank")) {
        ok = WriteUtf8(path, RealisticSrt(TLanguage::Latin, n, 0, 1, false));
    } else if (kind == QLatin1String("from5")) {
        ok = WriteUtf8(path, RealisticSrt(TLanguage::Latin, n, 0, 5));
    }
    if (!ok) {
        QTextStream(stderr) << "srtpair-gen: could not write " << path << "\n";
        return 1;
    }
    return 0;
}
