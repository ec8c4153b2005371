// SPDX-License-Identifier: GPL-3.0-or-later
#include "Formats.h"

#include "Errors.h"
#include "FormatTable.h"
#include "Failures.h"
#include "Messages.h"

#include <algorithm>

namespace {

// What reading the text found that the user is told of: what was ignored,
// and what could not be read.
void WarnAboutRead(const TFormatRead& read, const TFormatChoice& choice, const QString& path, const TPaneLines& text,
                   QStringList& notes)
{
    if (read.timestampMap)
        notes << QStringLiteral("warning: %1: X-TIMESTAMP-MAP is ignored; the times are read as they stand").arg(path);
    // The line index counts from 0, the message from 1. The file's own text is filled in last, so
    // that a "%1" within it is not taken for a place to fill.
    if (read.untimed > 0)
        notes << QStringLiteral("warning: %1: %2 not read: %3 not WebVTT's (line %4: \"%5\")")
                     .arg(choice.name, Counted(read.untimed, "cue"),
                          read.untimed == 1 ? QStringLiteral("its timing line is")
                                            : QStringLiteral("their timing lines are"))
                     .arg(read.firstUntimed + 1)
                     .arg(text.Get(read.firstUntimed).trimmed());
    for (const auto& [missing, events] : read.unreadByFormat)
        notes << QStringLiteral("warning: %1: the [Events] Format names no %2; its %3 %4 not read")
                     .arg(choice.name, missing, Counted(events, "event"),
                          events == 1 ? QStringLiteral("was") : QStringLiteral("were"));
    // The total leads and the reasons follow, each with its count only where there are several: 3
    // lines for one reason and 2 for another give 5 lines, then "(3)" and "(2)" after the reasons.
    int unread = 0;
    QStringList why;
    for (const auto& [reason, lines] : read.unread) {
        unread += lines;
        why << (read.unread.size() == 1 ? reason : QStringLiteral("%1 (%2)").arg(reason).arg(lines));
    }
    if (unread > 0)
        notes << QStringLiteral("warning: %1: %2 %3 not read: %4")
                     .arg(choice.name, Counted(unread, "line"),
                          unread == 1 ? QStringLiteral("was") : QStringLiteral("were"), why.join(QStringLiteral(", ")));
    if (read.styles.size() > 1 && choice.styles.isEmpty()) {
        std::vector<std::pair<QString, int>> styles(read.styles.begin(), read.styles.end());
        // The most used style comes first; styles used equally often stay in the order read.styles
        // gives them.
        std::stable_sort(styles.begin(), styles.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        QStringList listed;
        for (const auto& [style, count] : styles)
            listed << QStringLiteral("%1 %2").arg(style).arg(count);
        notes << QStringLiteral("%1: styles %2; keep some with %3")
                     .arg(choice.name, listed.join(QStringLiteral(", ")), choice.stylesOption);
    }
}

// Styles asked for of which the file has none are wrong usage: nothing of
// it would be kept. One of several missing is not (a season's files need
// not all have an opening song's style).
void CheckKeptStyles(const TFormatRead& read, const TFormatChoice& choice)
{
    // Compared without regard to case, and one match is enough to accept the whole choice.
    QStringList present;
    for (const auto& [style, count] : read.styles)
        present << style;
    for (const QString& wanted : choice.styles)
        if (present.contains(wanted, Qt::CaseInsensitive))
            return;
    if (choice.styles.isEmpty())
        return;
    throw TUsageError(QStringLiteral("%1 has no style %2 (%3)")
                          .arg(choice.name, choice.styles.join(QStringLiteral(", ")),
                               present.isEmpty()
                                   ? QStringLiteral("it has no dialogue")
                                   : QStringLiteral("its styles: ") + present.join(QStringLiteral(", "))));
}

}  // namespace

// A format found by name wins, and the text is then not looked at; otherwise the content decides.
std::optional<TInputFormat> ChosenFormat(const TFormatChoice& choice, const TPaneLines& text)
{
    if (const TFormatEntry* named = FormatNamed(choice.format))
        return named->format;
    return DetectedInputFormat(text);
}

// Converts into a second pane and swaps the lines in only at the end, so a failure on the way
// leaves both pane and notes as they were. SRT goes back untouched, with no notes and a count of
// 0.
int ReadInputFormat(const TFormatChoice& choice, const QString& path, TPaneLines& pane, QStringList& notes)
{
    const TInputFormat format = ChosenFormat(choice, pane).value_or(TInputFormat::Srt);
    if (format == TInputFormat::Srt)
        return 0;
    const TFormatEntry& entry = FormatOf(format);
    // Given the same capacity as pane, so the limit already holds while the blocks are made.
    TPaneLines srt(pane.Capacity());
    TFormatRead read;
    entry.read(pane, srt, choice.styles, read);
    // Checked before the empty result below, so that a style the file lacks is told as wrong usage
    // and not as an unreadable file.
    if (entry.styled)
        CheckKeptStyles(read, choice);
    // Kept apart from notes until the outcome is known: on success they are appended, on failure
    // they become part of the error's text.
    QStringList told;
    WarnAboutRead(read, choice, path, pane, told);
    const int clamped = read.clamped;
    // An empty result would be written as if the file held no subtitle;
    // the failure says why, where a warning would have.
    if (srt.Count() == 0) {
        QString text = QStringLiteral("no subtitle could be read from this %1 file").arg(QLatin1String(entry.title));
        // Only notes that begin this way explain the failure, and they are added without the
        // prefix. The hint about styles has no "warning:" and is left out.
        const QString prefix = QStringLiteral("warning: %1: ").arg(choice.name);
        for (const QString& note : told)
            if (note.startsWith(prefix))
                text += QStringLiteral("; ") + note.mid(prefix.size());
        throw TFileError(text);
    }
    notes << told;
    // Must follow WarnAboutRead, which quotes lines of the original text by their index.
    pane.TakeLines(srt);
    return clamped;
}
