// SPDX-License-Identifier: GPL-3.0-or-later
// An arbitrary text cleaned whole, and cleaned in batches cut every few
// lines as the first byte picks: the same text comes out either way, its
// last line with the line break the whole cleaning gives it, and the
// timings it keeps as it goes are those of its lines.

#include "CleanText.h"
#include "FuzzChecks.h"
#include "TimedBlocks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t script = data[0];
    TCleaning how{bool(script & 1), bool(script & 2) || !(script & 1)};
    const int every = 1 + (script >> 2);
    TPaneLines whole(TPaneLines::kUnlimited);
    FillLatin1(whole, data + 1, size - 1);
    if (script & 128 && whole.Count() > 0) {
        // A text whose last line has no line break after it.
        const QString last = whole.Get(whole.Count() - 1).toString();
        whole.Delete(whole.Count() - 1);
        whole.Put(whole.Count(), last);
    }
    TPaneLines cleanedWhole(TPaneLines::kUnlimited);
    for (int i = 0; i < whole.Count(); ++i)
        cleanedWhole.AddShared(whole, whole.Get(i));
    if (!whole.EndsWithLineBreak() && cleanedWhole.Count() > 0) {
        const QString last = cleanedWhole.Get(cleanedWhole.Count() - 1).toString();
        cleanedWhole.Delete(cleanedWhole.Count() - 1);
        cleanedWhole.Put(cleanedWhole.Count(), last);
    }
    CleanText(cleanedWhole, how);

    TTextCleaner cleaner(how);
    std::vector<TTiming> kept;
    cleaner.KeepTimings(&kept);
    TPaneLines out(TPaneLines::kUnlimited);
    for (int from = 0; from < whole.Count(); from += every) {
        TPaneLines batch(TPaneLines::kUnlimited);
        const int to = std::min(whole.Count(), from + every);
        for (int i = from; i < to; ++i)
            batch.AddShared(whole, whole.Get(i));
        if (to == whole.Count() && !whole.EndsWithLineBreak() && batch.Count() > 0) {
            const QString last = batch.Get(batch.Count() - 1).toString();
            batch.Delete(batch.Count() - 1);
            batch.Put(batch.Count(), last);
        }
        TPaneLines cleaned(TPaneLines::kUnlimited);
        cleaner.Add(batch, cleaned);
        for (int i = 0; i < cleaned.Count(); ++i)
            out.Add(cleaned.Get(i));
    }
    // Finish gives the last lines, the very last with the text's line
    // break or none.
    TPaneLines last(TPaneLines::kUnlimited);
    cleaner.Finish(last);
    for (int i = 0; i < last.Count(); ++i) {
        if (i + 1 == last.Count() && !last.EndsWithLineBreak())
            out.Put(out.Count(), last.Get(i).toString());
        else
            out.Add(last.Get(i));
    }
    FUZZ_CHECK(out.Count() == cleanedWhole.Count());
    for (int i = 0; i < out.Count(); ++i)
        FUZZ_CHECK(out.Get(i) == cleanedWhole.Get(i));
    FUZZ_CHECK(out.Count() == 0 || out.EndsWithLineBreak() == cleanedWhole.EndsWithLineBreak());
    // The timings kept as it went are those of the lines it gave.
    std::vector<TTiming> found;
    AppendTimings(cleanedWhole, found);
    FUZZ_CHECK(kept.size() == found.size());
    for (size_t k = 0; k < kept.size(); ++k)
        FUZZ_CHECK(kept[k].start == found[k].start && kept[k].end == found[k].end);
    return 0;
}
