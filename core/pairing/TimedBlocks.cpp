// SPDX-License-Identifier: GPL-3.0-or-later
#include "TimedBlocks.h"

TTimedBlocks ParseTimedBlocks(const TPaneLines& pane)
{
    // One pass: the non-blank lines after a timing line are its block's
    // text until the next timing line, which takes back the line above it
    // when that is its number line. Lines before the first block wait in
    // textLines for it.
    TTimedBlocks parsed;
    const int count = pane.Count();
    parsed.blocks.reserve(size_t(count / 4));
    parsed.textLines.reserve(size_t(count / 2));
    int lastText = -1;  // the last text line taken
    for (int i = 0; i < count; ++i) {
        const QStringView line = pane.Get(i);
        TTiming timing;
        if (ParseTimingLine(line, &timing)) {
            const int previous = parsed.blocks.empty() ? -1 : parsed.blocks.back().timingLine;
            if (lastText == i - 1 && i - 1 > previous && IsDigitsOnly(TimingView(pane.Get(i - 1))))
                parsed.textLines.pop_back();  // the number line of this block
            if (!parsed.blocks.empty()) {
                TTimedBlock& last = parsed.blocks.back();
                last.textCount = int(parsed.textLines.size()) - last.firstText;
            }
            const int firstText = parsed.blocks.empty() ? 0 : int(parsed.textLines.size());
            parsed.blocks.push_back({timing.start, std::max(timing.end, timing.start), i, firstText, 0});
        } else if (!TimingView(line).isEmpty()) {
            parsed.textLines.push_back(i);
            lastText = i;
        }
    }
    if (!parsed.blocks.empty()) {
        TTimedBlock& last = parsed.blocks.back();
        last.textCount = int(parsed.textLines.size()) - last.firstText;
    } else {
        parsed.unplaced = int(parsed.textLines.size());
        parsed.textLines.clear();
    }
    return parsed;
}

void AppendTimings(const TPaneLines& lines, std::vector<TTiming>& timings)
{
    for (int i = 0; i < lines.Count(); ++i) {
        TTiming timing;
        if (ParseTimingLine(lines.Get(i), &timing))
            timings.push_back({timing.start, std::max(timing.end, timing.start)});
    }
}

int ShiftTimings(TPaneLines& pane, qint64 ms)
{
    int clamped = 0;
    for (int i = 0; i < pane.Count(); ++i) {
        const QStringView line = pane.Get(i);
        TTiming timing;
        qsizetype tailAt = 0;
        if (!ParseTimingLine(line, &timing, &tailAt))
            continue;
        const QString tail = line.sliced(tailAt).toString();  // the line is about to change
        pane.Put(i, TimingText(timing.start + ms, timing.end + ms, &clamped) + tail);
    }
    return clamped;
}
