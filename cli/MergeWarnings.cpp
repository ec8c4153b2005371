// SPDX-License-Identifier: GPL-3.0-or-later
#include "MergeWarnings.h"

#include "Messages.h"

#include <algorithm>

// The lines of an input that look like timing lines but are not: their
// blocks stay text of the block above.
void WarnAboutMalformed(const std::vector<int>& malformed, const QString& name, QStringList& notes)
{
    const qsizetype count = qsizetype(malformed.size());
    if (count == 0)
        return;
    constexpr qsizetype kListed = 10;
    QStringList where;
    for (qsizetype k = 0; k < std::min(count, kListed); ++k)
        where << QString::number(malformed[size_t(k)] + 1);
    if (count > kListed)
        where << QStringLiteral("...");
    notes << (count == 1 ? QStringLiteral("warning: %1: 1 line looks like a timing line but is not one (line %2); "
                                          "its block was kept as text")
                               .arg(name, where.first())
                         : QStringLiteral("warning: %1: %2 lines look like timing lines but are not (lines %3); "
                                          "their blocks were kept as text")
                               .arg(name)
                               .arg(count)
                               .arg(where.join(QStringLiteral(", "))));
}

// What pairing by time could not read as it stands in a file: timing lines
// it does not know (their blocks stay text of the block above), or no block
// at all (then nothing of the file can be written).
void WarnAboutTimedBlocks(const TTimedBlocks& parsed, const std::vector<int>& malformed, const QString& name,
                          QStringList& notes)
{
    if (parsed.unplaced > 0) {
        notes << QStringLiteral("warning: %1 has no readable timing line: its %2 of text %3 not written")
                     .arg(name, Counted(parsed.unplaced, "line"), Was(parsed.unplaced));
        return;
    }
    WarnAboutMalformed(malformed, name, notes);
}

// Times that a shift, a sync or the input itself put past the latest a
// timing line holds.
void WarnAboutClamped(int clamped, const QString& name, QStringList& notes)
{
    if (clamped > 0)
        notes << QStringLiteral("warning: %1: %2 past 999:59:59,999 %3 written as 999:59:59,999")
                     .arg(name, Counted(clamped, "time"), Was(clamped));
}

// What an input holds that the merge will show as it stands, or not at all.
void WarnAboutInput(const QString& name, qint64 fonts, bool timed, bool byNumber, QStringList& notes)
{
    if (byNumber && !timed)
        notes << QStringLiteral("warning: %1 holds no subtitle: no timing line").arg(name);
    if (fonts > 0)
        notes << QStringLiteral("warning: %1: %2 <font> colours or sizes; --strip-fonts removes them")
                     .arg(name,
                          fonts == 1 ? QStringLiteral("1 subtitle carries its own")
                                     : Grouped(fonts) + QStringLiteral(" subtitles carry their own"));
}

// Unless quiet, tells on standard error when pairing by number looks wrong
// for these files: most pairs do not meet in time, or from some point on
// they do not; and where the blocks of the longer file went.
void WarnAboutNumberPairing(const std::vector<TTiming>& lead, const std::vector<TTiming>& follow,
                            const QString& leadName, const QString& followName, QStringList& notes)
{
    const TNumberPairing pairing = CheckNumberPairing(lead, follow);
    if (pairing.pairs > 0 && 2 * qint64(pairing.overlapping) < pairing.pairs) {
        notes << QStringLiteral("warning: only %1% of the subtitles paired by number overlap in time; "
                                "the files seem timed differently: try --pair time")
                     .arg(qint64(pairing.overlapping) * 100 / pairing.pairs);
    } else if (pairing.mispairedFrom >= 0) {
        const qint64 start = lead[size_t(pairing.mispairedFrom)].start / 1000;
        notes << QStringLiteral("warning: from %1:%2:%3 on, %4 of the %5 paired by number %6 not overlap in time: "
                                "try --pair time")
                     .arg(start / 3600, 2, 10, QLatin1Char('0'))
                     .arg(start / 60 % 60, 2, 10, QLatin1Char('0'))
                     .arg(start % 60, 2, 10, QLatin1Char('0'))
                     .arg(pairing.mispaired)
                     .arg(Subtitles(pairing.pairs),
                          pairing.mispaired == 1 ? QStringLiteral("does") : QStringLiteral("do"));
    }
    const int extra = std::max(pairing.leadExtra, pairing.followExtra);
    if (extra > 0)
        notes << QStringLiteral("warning: %1 has %2 more than %3; %4 at the end (if the files are timed "
                                "differently, try --pair time)")
                     .arg(pairing.leadExtra > 0 ? leadName : followName, Subtitles(extra),
                          pairing.leadExtra > 0 ? followName : leadName,
                          extra == 1 ? QStringLiteral("it stands alone") : QStringLiteral("they stand alone"));
}
