// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TPaneLines.h"

#include <cstdio>
#include <cstdlib>

// A broken property stops the fuzzer with a message it keeps with the input.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);                        \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

// The bytes as Latin-1 text (every byte a character), NUL dropped: a pane
// of any bytes, for the steps past reading.
inline void FillLatin1(TPaneLines& pane, const uint8_t* data, size_t size)
{
    QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    text.remove(QChar(0));
    pane.SetText(text);
}

// Put and in-place edits make no capacity test, so only lists filled by Add,
// Insert and SetText are held to it.
inline void CheckPaneInvariant(const TPaneLines& pane, bool withinCapacity = true)
{
    // Without a final line break the last line is never empty.
    if (!pane.EndsWithLineBreak())
        FUZZ_CHECK(pane.Count() > 0 && !pane.Get(pane.Count() - 1).isEmpty());
    qsizetype length = 0;
    for (int i = 0; i < pane.Count(); ++i) {
        const QStringView line = pane.Get(i);
        FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n') && !line.contains(QChar(0)));
        length += line.size() + 1;
    }
    if (pane.Count() > 0 && !pane.EndsWithLineBreak())
        --length;
    FUZZ_CHECK(length == pane.TextLength());
    if (withinCapacity)
        FUZZ_CHECK(pane.TextLength() <= pane.Capacity());
}
