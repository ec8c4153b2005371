// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes read by the command line's decoding, in the encoding the
// first byte picks (auto among them). Each read ends; it fails with one of
// the loader's failures and leaves the pane as it was, or gives well-formed
// text that keeps the line list's invariant.

#include "Decoding.h"
#include "Errors.h"
#include "FuzzChecks.h"

#include <iterator>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kEncodings[] = {"auto",   "utf-8",     "windows-1251", "cp1252", "koi8-r",    "gb18030",
                                             "big5",   "shift_jis", "euc-kr",       "utf-16", "utf-16le",  "utf-16be",
                                             "utf-32", "utf-32le",  "cesu-8",       "utf-7",  "iso-8859-2"};
    if (size < 1)
        return 0;
    const QString encoding = QString::fromLatin1(kEncodings[data[0] % std::size(kEncodings)]);
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    TPaneLines pane(1 << 16);
    pane.Add(QStringLiteral("old"));
    try {
        LoadEncodedBytes(bytes, QStringLiteral("fuzz"), EncodingName(encoding), QStringLiteral("--encoding"), pane);
    } catch (const TError&) {
        FUZZ_CHECK(pane.Count() == 1 && pane.Get(0) == u"old");
        return 0;
    }
    CheckPaneInvariant(pane);
    for (int i = 0; i < pane.Count(); ++i)
        FUZZ_CHECK(pane.Get(i).toString().isValidUtf16());
    return 0;
}
