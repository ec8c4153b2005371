// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TPaneLines.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

// Strict UTF-8 and back, SIMD where the processor has it.

inline bool IsContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// Strict UTF-8 to UTF-16 of [p, end) at out, every NUL dropped; the end of
// what was written, or nullptr for ill-formed input. out must have room for
// one unit per byte.
char16_t* DecodeUtf8Into(const unsigned char* p, const unsigned char* end, char16_t* out);

// AppendPaneUtf8 for the lines before end alone.
void AppendLinesUtf8(QByteArray& out, const TPaneLines& pane, int& next, int end, qsizetype limit,
                     QByteArrayView lineBreak);
