// SPDX-License-Identifier: GPL-3.0-or-later
#include "Messages.h"

#include "Commands.h"
#include "Failures.h"

#include <QLocale>
#include <QStringList>
#include <QTextStream>

// Words counts for messages and prints lines on standard error with control characters escaped.
// Reported runs a command, puts the program's name before each line of its failure and sends it
// through PrintErr, which relies on Printable, then turns the outcome into an exit status.
QString Grouped(qint64 count)
{
    return QLocale(QLocale::English).toString(count);
}

QString Counted(qint64 count, const char* noun)
{
    return QStringLiteral("%1 %2%3").arg(count).arg(QLatin1String(noun), QLatin1String(count == 1 ? "" : "s"));
}

QString Subtitles(qint64 count)
{
    return Counted(count, "subtitle");
}

QString Was(qint64 count)
{
    return count == 1 ? QStringLiteral("was") : QStringLiteral("were");
}

QString Printable(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    // Upper-casing the hex digits also raises the x, so it is lowered again: code 0x1b shows as
    // \x1B.
    const auto escaped = [&shown](uint code) {
        shown += QStringLiteral("\\x%1").arg(code, 2, 16, QChar(u'0')).toUpper().replace(u'X', u'x');
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\n') {
            shown += QStringLiteral("\\n");
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            escaped(c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            // A whole pair is copied and its second half skipped; read alone, that half would show
            // as an escaped byte or U+FFFD.
            shown += text.mid(i, 2);
            ++i;
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            // A byte of a name that is not UTF-8 (FileName.h).
            escaped(uint(c - 0xDC00));
        } else if (QChar::isSurrogate(c)) {
            shown += QChar(0xFFFD);
        } else {
            shown += QChar(c);
        }
    }
    return shown;
}

void PrintErr(const QString& text)
{
    QTextStream(stderr) << Printable(text) << Qt::endl;
}

int Reported(const std::function<void()>& command)
{
    bool usage = false;
    const QStringList failure = Failure(command, &usage);
    for (const QString& line : failure)
        PrintErr(QStringLiteral("srtpair-cli: ") + line);
    // The usage flag counts only when there are failure lines.
    return failure.isEmpty() ? 0 : usage ? kExitUsage : kExitFailure;
}
