// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Strict UTF-8 to UTF-16 and back, SIMD where the processor has it: bytes
// in, units out. Every NUL is dropped on the way in; an unpaired surrogate
// goes out as U+FFFD.

// Whether b continues a multi-byte sequence (10xxxxxx).
inline bool IsContinuationByte(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// The length of the well-formed sequence at p (before end), or 0 where the
// bytes there are not one.
int WellFormedSequenceLength(const unsigned char* p, const unsigned char* end);

// For well-formed UTF-8: the UTF-16 units of the bytes (one a sequence, two
// for a four-byte one), and the longest prefix of them with at most
// maxUnits units that ends on a character boundary.
qsizetype Utf16Units(const char* text, qsizetype length);
qsizetype PrefixWithinUnits(const char* text, qsizetype length, qsizetype maxUnits);

// Strict UTF-8 to UTF-16 of [p, end) at out, every NUL dropped; the end of
// what was written, or nullptr for ill-formed input. out must have room for
// one unit per byte.
char16_t* DecodeUtf8Into(const unsigned char* p, const unsigned char* end, char16_t* out);

// Writes the UTF-8 form of text at o, which must have room for three bytes
// per unit; returns the end of what was written.
char* EncodeUtf8Into(char* o, QStringView text);
