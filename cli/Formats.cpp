// SPDX-License-Identifier: GPL-3.0-or-later
#include "Formats.h"

#include "AssReader.h"
#include "FileName.h"
#include "WebVttReader.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace {

TInputFormat FormatOf(const TFormatChoice& choice, const TPaneLines& pane)
{
    if (choice.format == u"vtt")
        return TInputFormat::WebVtt;
    if (choice.format == u"ass")
        return TInputFormat::Ass;
    if (choice.format == u"srt")
        return TInputFormat::Srt;
    return DetectInputFormat(pane);
}

}  // namespace

void ReadInputFormat(const TFormatChoice& choice, const QString& path, TPaneLines& pane, QStringList& notes)
{
    const TInputFormat format = FormatOf(choice, pane);
    if (format == TInputFormat::Srt)
        return;
    TPaneLines srt(pane.Capacity());
    if (format == TInputFormat::WebVtt) {
        if (ReadWebVtt(pane, srt).timestampMap)
            notes << QStringLiteral("warning: %1: X-TIMESTAMP-MAP is ignored; the times are read as they stand")
                         .arg(path);
    } else {
        const TAssRead read = ReadAss(pane, srt, choice.styles);
        if (read.styles.size() > 1 && choice.styles.isEmpty()) {
            std::vector<std::pair<QString, int>> styles(read.styles.begin(), read.styles.end());
            std::stable_sort(styles.begin(), styles.end(),
                             [](const auto& a, const auto& b) { return a.second > b.second; });
            QStringList listed;
            for (const auto& [style, count] : styles)
                listed << QStringLiteral("%1 %2").arg(style).arg(count);
            notes << QStringLiteral("%1: styles %2; keep some with %3")
                         .arg(choice.name, listed.join(QStringLiteral(", ")), choice.stylesOption);
        }
    }
    pane.TakeLines(srt);
}

bool ReadsAsSrt(const TFormatChoice& choice, const QString& path)
{
    if (!choice.format.isEmpty())
        return choice.format == u"srt";
    // The first non-blank line decides: what lies within the first 64 KB.
    const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return true;  // the reading tells what is wrong
    QByteArray head(1 << 16, Qt::Uninitialized);
    const ssize_t n = ::pread(fd, head.data(), size_t(head.size()), 0);
    ::close(fd);
    head.resize(std::max<ssize_t>(0, n));
    for (const QByteArray& line : head.split('\n')) {
        const QString text = QString::fromUtf8(line);
        QStringView view(text);
        while (!view.isEmpty() && view.front() == QChar(0xFEFF))
            view = view.sliced(1);
        if (!view.trimmed().isEmpty())
            return DetectInputFormat(view) == TInputFormat::Srt;
    }
    return true;
}
