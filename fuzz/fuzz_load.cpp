// The loader fed arbitrary bytes: it refuses them with one of its
// descriptions and leaves the pane alone, or yields lines that save and load
// back to the same lines.

#include "Errors.h"
#include "FuzzChecks.h"
#include "SubtitleFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The reference: the whole text decoded at once, then cut into lines.
    const qsizetype mark = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const std::optional<QString> text = DecodeUtf8DroppingNul(bytes.constData() + mark, bytes.size() - mark);

    TPaneLines pane(4096);
    pane.Add(QStringLiteral("old"));
    try {
        LoadSubtitleBytes(bytes, pane);
    } catch (const TError& error) {
        FUZZ_CHECK(error.Description() == kDecodeFailure ||
                   error.Description() == QStringLiteral("RichEdit line insertion error"));
        FUZZ_CHECK((error.Description() == kDecodeFailure) == !text);
        FUZZ_CHECK(pane.Count() == 1 && pane.Get(0) == QStringLiteral("old"));
        return 0;
    }
    FUZZ_CHECK(text.has_value());
    TPaneLines reference(1 << 20);
    reference.SetText(*text);
    FUZZ_CHECK(reference.Count() == pane.Count());
    for (int i = 0; i < pane.Count(); ++i)
        FUZZ_CHECK(reference.Get(i) == pane.Get(i));
    CheckPaneInvariant(pane);
    FUZZ_CHECK(pane.EndsWithLineBreak());

    TPaneLines again(4096);
    LoadSubtitleBytes(SubtitleBytes(pane), again);
    FUZZ_CHECK(again.Count() == pane.Count());
    for (int i = 0; i < pane.Count(); ++i)
        FUZZ_CHECK(again.Get(i) == pane.Get(i));
    return 0;
}
