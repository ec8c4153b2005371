// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary text in two panes, then a sequence of joins, renumberings and
// merges in both orders and forms. Each pass ends, keeps the line list's
// invariant, a second renumbering changes nothing, and the command line's
// merge writes what the window's does.

#include "Errors.h"
#include "FuzzChecks.h"
#include "Passes.h"
#include "SubtitleFile.h"
#include "SubtitleSave.h"

#include <QStringList>

namespace {

class TCountingProgress final : public TProgress {
public:
    void Progress(QStringView, qint64) override { ++calls; }
    long calls = 0;
};

void Fill(TPaneLines& pane, const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        LoadSubtitleBytes(bytes, pane);
    } catch (const TError&) {
        // Not UTF-8: take the bytes as Latin-1 so the passes still see them.
        QString text = QString::fromLatin1(bytes);
        text.remove(QChar(0));
        pane.SetText(text);
    }
}

QStringList Lines(const TPaneLines& pane)
{
    QStringList lines;
    for (int i = 0; i < pane.Count(); ++i)
        lines << pane.Get(i).toString();
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t script = data[0];
    const size_t half = 1 + (size - 1) / 2;
    TPaneLines srt1, srt2, output(1 << 16);
    Fill(srt1, data + 1, half - 1);
    Fill(srt2, data + half, size - half);

    if (script & 1)
        JoinSplitSentences(srt1);
    if (script & 2)
        JoinSplitSentences(srt2);
    CheckPaneInvariant(srt1);
    CheckPaneInvariant(srt2);

    TCountingProgress progress;
    RenumberBlocks(srt1, kRenumberPrefix1, progress);
    CheckPaneInvariant(srt1, false);  // a number may be longer than the line it replaced
    const QStringList once = Lines(srt1);
    RenumberBlocks(srt1, kRenumberPrefix1, progress);
    FUZZ_CHECK(Lines(srt1) == once);

    for (int round = 0; round < 4; ++round) {
        const bool colour1 = (script >> 2) & 1 ? round % 2 == 1 : false;
        const bool colour2 = (script >> 3) & 1 ? round >= 2 : false;
        const TColorSettings colors{{colour1, QStringLiteral("#FFFF80")}, {colour2, QStringLiteral("#FFFFFF")}};
        TWindowlessHost host((script >> 4) & 1, colors);
        const TMergeOrder order = round % 2 ? TMergeOrder::Srt2Srt1 : TMergeOrder::Srt1Srt2;
        bool filled = false;
        try {
            BuildNewSrt(order, TPanes{srt1, srt2, output}, host);
        } catch (const TCapacityError&) {
            filled = true;  // a merge may fill the output pane; what it wrote stays
        }
        if (!filled) {
            // The command line's merge, its lines handed on in pieces, writes the same.
            const TMergeRoles roles = MergeRoles(order, srt1, srt2, colors);
            QStringList handed;
            MergeBilingualHanded(*roles.lead, *roles.follow, roles.form, roles.leadColoring, roles.followColoring,
                                 [&handed](TPaneLines& piece) {
                                     handed += Lines(piece);
                                     piece.Clear();
                                 });
            FUZZ_CHECK(handed == Lines(output));
        }
        CheckPaneInvariant(output);
        CheckPaneInvariant(srt1, false);
        CheckPaneInvariant(srt2, false);
        FUZZ_CHECK(output.Count() == 0 || output.EndsWithLineBreak());
    }
    JoinSplitSentences(output);
    CheckPaneInvariant(output);
    return 0;
}
