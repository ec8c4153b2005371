// The loader fed arbitrary bytes: it refuses them with one of its
// descriptions and leaves the pane alone, or yields lines that save and load
// back to the same lines.

#include "Errors.h"
#include "FuzzChecks.h"
#include "SubtitleFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TPaneLines pane(4096);
    pane.Add(QStringLiteral("old"));
    try {
        LoadSubtitleBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), pane);
    } catch (const TError& error) {
        FUZZ_CHECK(error.Description() == kDecodeFailure ||
                   error.Description() == QStringLiteral("RichEdit line insertion error"));
        FUZZ_CHECK(pane.Count() == 1 && pane.Get(0) == QStringLiteral("old"));
        return 0;
    }
    CheckPaneInvariant(pane);
    FUZZ_CHECK(pane.EndsWithLineBreak());

    TPaneLines again(4096);
    LoadSubtitleBytes(SubtitleBytes(pane), again);
    FUZZ_CHECK(again.Count() == pane.Count());
    for (int i = 0; i < pane.Count(); ++i)
        FUZZ_CHECK(again.Get(i) == pane.Get(i));
    return 0;
}
