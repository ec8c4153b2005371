// SPDX-License-Identifier: GPL-3.0-or-later
// The loader fed arbitrary bytes: it refuses them with one of its
// descriptions and leaves the pane alone, or yields lines that save and load
// back to the same lines. Read from a file in chunks as small as a byte, the
// same bytes give the same lines or the same refusal.

#include "Errors.h"
#include "FuzzChecks.h"
#include "PaneHelpers.h"
#include "SubtitleFile.h"
#include "SubtitleSave.h"
#include "Utf8.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

namespace {

// Well-formed UTF-8 as the Unicode standard's table of byte sequences has it,
// written as plainly as possible: the reference for the decoder's strictness.
bool WellFormedUtf8(const unsigned char* p, size_t n)
{
    size_t i = 0;
    while (i < n) {
        const unsigned b = p[i];
        auto in = [&](size_t k, unsigned lo, unsigned hi) { return i + k < n && p[i + k] >= lo && p[i + k] <= hi; };
        if (b <= 0x7F) {
            i += 1;
            continue;
        }
        if (b >= 0xC2 && b <= 0xDF && in(1, 0x80, 0xBF)) {
            i += 2;
            continue;
        }
        if (b == 0xE0 && in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF)) {
            i += 3;
            continue;
        }
        if (((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) && in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF)) {
            i += 3;
            continue;
        }
        if (b == 0xED && in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF)) {
            i += 3;
            continue;
        }
        if (b == 0xF0 && in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF)) {
            i += 4;
            continue;
        }
        if (b >= 0xF1 && b <= 0xF3 && in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF)) {
            i += 4;
            continue;
        }
        if (b == 0xF4 && in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF)) {
            i += 4;
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The reference: the whole text decoded at once, then cut into lines.
    const qsizetype mark = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const std::optional<QString> text = DecodeUtf8DroppingNul(bytes.constData() + mark, bytes.size() - mark);
    FUZZ_CHECK(text.has_value() == WellFormedUtf8(data + mark, size - size_t(mark)));
    if (text) {
        // Qt's own decoder, told to keep a leading U+FEFF as text.
        QStringDecoder qtDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        QString expected = qtDecoder(QByteArrayView(bytes).sliced(mark));
        expected.remove(QChar(0));
        FUZZ_CHECK(*text == expected);
    }

    // On a memory file system where there is one.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/fuzz-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("in.srt"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
    }
    TPaneLines fromFile(4096);
    QString fileError;
    try {
        LoadSubtitleFile(path, fromFile, size > 0 ? 1 + data[0] % 17 : 1);
    } catch (const TError& error) {
        fileError = error.Description();
    }

    TPaneLines pane(4096);
    pane.Add(QStringLiteral("old"));
    try {
        LoadSubtitleBytes(bytes, pane);
        FUZZ_CHECK(fileError.isEmpty() && fromFile.Count() == pane.Count());
        for (int i = 0; i < pane.Count(); ++i)
            FUZZ_CHECK(fromFile.Get(i) == pane.Get(i));
    } catch (const TError& error) {
        FUZZ_CHECK(fileError == error.Description());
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
