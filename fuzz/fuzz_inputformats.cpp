// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary text read as WebVTT and as ASS. Each read ends and gives SRT
// blocks: a number, a timing line the parser reads, text lines, a blank line.

#include "AssReader.h"
#include "FuzzChecks.h"
#include "TextRules.h"
#include "WebVttReader.h"

namespace {

void CheckBlocks(const TPaneLines& srt)
{
    CheckPaneInvariant(srt, false);
    for (int i = 0; i < srt.Count();) {
        FUZZ_CHECK(srt.Get(i) == QString::number(qint64(i) >= 0 ? srt.Get(i).toLongLong() : 0));
        FUZZ_CHECK(IsTimingLine(srt.Get(i + 1)));
        int k = i + 2;
        while (k < srt.Count() && !srt.Get(k).isEmpty())
            ++k;
        FUZZ_CHECK(k > i + 2);  // a block has text
        i = k + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    text.remove(QChar(0));
    TPaneLines in(TPaneLines::kUnlimited);
    in.SetText(text);
    TPaneLines vtt(TPaneLines::kUnlimited), ass(TPaneLines::kUnlimited);
    ReadWebVtt(in, vtt);
    CheckBlocks(vtt);
    ReadAss(in, ass, size % 2 ? QStringList{QStringLiteral("Default")} : QStringList{});
    CheckBlocks(ass);
    return 0;
}
