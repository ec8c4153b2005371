// SPDX-License-Identifier: GPL-3.0-or-later
#include "Utf8.h"

#include <QString>

#include <cstring>
#include <optional>

#ifdef __SSE2__
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

namespace {

#ifdef __SSE2__
// Text of ASCII and two-byte sequences (Latin, Cyrillic, Greek) sixteen bytes
// or eight units at a time, with SSSE3's byte shuffle where the processor has
// it: every byte (or unit) is converted in place, and a shuffle from a table
// indexed by the mask of places to drop (or to widen) closes the gaps.

const bool kHasShuffle = __builtin_cpu_supports("ssse3");

struct TShuffles {
    alignas(16) unsigned char narrow[256][16];  // keeps the 16-bit lanes not in the mask
    alignas(16) unsigned char widen[256][16];   // one byte per lane, two for lanes in the mask
    unsigned char bits[256];                    // lanes in the mask
};

constexpr TShuffles MakeShuffles()
{
    TShuffles t{};
    for (int mask = 0; mask < 256; ++mask) {
        int n = 0, w = 0;
        for (int lane = 0; lane < 8; ++lane) {
            if (!(mask >> lane & 1)) {
                t.narrow[mask][n++] = (unsigned char)(2 * lane);
                t.narrow[mask][n++] = (unsigned char)(2 * lane + 1);
            }
            t.widen[mask][w++] = (unsigned char)(2 * lane);
            if (mask >> lane & 1)
                t.widen[mask][w++] = (unsigned char)(2 * lane + 1);
        }
        t.bits[mask] = (unsigned char)(w - 8);
        for (; n < 16; ++n)
            t.narrow[mask][n] = 0x80;
        for (; w < 16; ++w)
            t.widen[mask][w] = 0x80;
    }
    return t;
}

constexpr TShuffles kShuffles = MakeShuffles();

// Eight bytes widened to units, each with the byte after it: a lead byte
// and its continuation make one unit, and the places in drop go.
__attribute__((target("ssse3"))) inline void DecodeHalf(__m128i first, __m128i following, unsigned drop, char16_t*& out)
{
    const __m128i decoded = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(first, _mm_set1_epi16(0x1F)), 6),
                                         _mm_and_si128(following, _mm_set1_epi16(0x3F)));
    const __m128i isLead = _mm_cmpgt_epi16(first, _mm_set1_epi16(0x7F));
    const __m128i units = _mm_or_si128(_mm_and_si128(isLead, decoded), _mm_andnot_si128(isLead, first));
    const __m128i packed =
        _mm_shuffle_epi8(units, _mm_load_si128(reinterpret_cast<const __m128i*>(kShuffles.narrow[drop])));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
    out += 8 - kShuffles.bits[drop];
}

// Decodes whole blocks from p while they hold only ASCII and well-formed
// two-byte sequences; NULs are dropped. Returns where it stopped, at the
// start of a sequence. Needs 17 bytes from p to look at a block.
__attribute__((target("ssse3"))) const unsigned char*
DecodeShortSequences(const unsigned char* p, const unsigned char* const end, char16_t*& out)
{
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 17) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        const unsigned high = unsigned(_mm_movemask_epi8(block));
        const unsigned zeros = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, zero)));
        if ((high | zeros) == 0) {
            // ASCII alone needs only widening.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(block, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(block, zero));
            out += 16;
            p += 16;
            continue;
        }
        const auto above = [&block, high](char byte) {
            return unsigned(_mm_movemask_epi8(_mm_cmpgt_epi8(block, _mm_set1_epi8(byte)))) & high;
        };
        const unsigned fromC0 = above(char(0xBF));
        const unsigned fromC2 = above(char(0xC1));
        const unsigned fromE0 = above(char(0xDF));
        const unsigned continuation = high & ~fromC0;
        const unsigned lead = fromC2 & ~fromE0;
        const unsigned lastIsLead = lead >> 15;  // its sequence ends in the next block
        const unsigned leads = lead & (0xFFFFu >> lastIsLead);
        if (((fromC0 & ~fromC2) | fromE0) != 0 || continuation != (leads << 1))
            break;
        const unsigned drop = continuation | zeros | (lastIsLead << 15);

        DecodeHalf(_mm_unpacklo_epi8(block, zero), _mm_unpacklo_epi8(next, zero), drop & 0xFF, out);
        DecodeHalf(_mm_unpackhi_epi8(block, zero), _mm_unpackhi_epi8(next, zero), drop >> 8, out);
        p += 16 - int(lastIsLead);
    }
    return p;
}

// Encodes units from s[i] eight at a time while they are all below U+0800.
// o needs room for sixteen bytes per eight units.
__attribute__((target("ssse3"))) void EncodeShortUnits(const char16_t* s, qsizetype& i, qsizetype size, char*& o)
{
    const __m128i zero = _mm_setzero_si128();
    while (size - i >= 8) {
        if (size - i >= 16) {
            // ASCII alone needs only narrowing.
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(short(0xFF80))),
                                                  zero)) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(a, b));
                o += 16;
                i += 16;
                continue;
            }
        }
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(short(0xF800))), zero)) != 0xFFFF)
            break;
        const __m128i two = _mm_cmpgt_epi16(units, _mm_set1_epi16(0x7F));
        const unsigned mask = unsigned(_mm_movemask_epi8(_mm_packs_epi16(two, zero))) & 0xFF;
        const __m128i first = _mm_or_si128(_mm_srli_epi16(units, 6), _mm_set1_epi16(0xC0));
        const __m128i second = _mm_or_si128(_mm_and_si128(units, _mm_set1_epi16(0x3F)), _mm_set1_epi16(0x80));
        const __m128i pairs = _mm_or_si128(first, _mm_slli_epi16(second, 8));
        const __m128i lanes = _mm_or_si128(_mm_and_si128(two, pairs), _mm_andnot_si128(two, units));
        const __m128i bytes =
            _mm_shuffle_epi8(lanes, _mm_load_si128(reinterpret_cast<const __m128i*>(kShuffles.widen[mask])));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), bytes);
        o += 8 + kShuffles.bits[mask];
        i += 8;
    }
}
#else
constexpr bool kHasShuffle = false;
inline const unsigned char* DecodeShortSequences(const unsigned char* p, const unsigned char*, char16_t*&)
{
    return p;
}
inline void EncodeShortUnits(const char16_t*, qsizetype&, qsizetype, char*&)
{
}
#endif

}  // namespace

// Strict UTF-8 to UTF-16 of [p, end) at out, every NUL dropped; the end of
// what was written, or nullptr for ill-formed input. out must have room for
// one unit per byte.
char16_t* DecodeUtf8Into(const unsigned char* p, const unsigned char* const end, char16_t* out)
{
    while (p < end) {
#ifdef __SSE2__
        if (kHasShuffle && end - p >= 17) {
            p = DecodeShortSequences(p, end, out);
            if (p >= end)
                break;
        }
        // ASCII without NUL sixteen bytes at a time. All sixteen are widened
        // and out moves on by the run's length; out has room for them.
        if (end - p >= 16) {
            const __m128i zero = _mm_setzero_si128();
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const unsigned stops = unsigned(_mm_movemask_epi8(block) | _mm_movemask_epi8(_mm_cmpeq_epi8(block, zero)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(block, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(block, zero));
            if (stops == 0) {
                out += 16;
                p += 16;
                continue;
            }
            const int run = __builtin_ctz(stops);
            out += run;
            p += run;
        }
#endif
        // Then up to sixteen bytes of one- and two-byte sequences (Latin,
        // Cyrillic, Greek) without a branch per character.
        const unsigned char* const stop = p + std::min<qsizetype>(16, end - p - 1);
        while (p < stop) {
            const unsigned b0 = p[0];
            const unsigned b1 = p[1];
            const bool two = b0 >= 0x80;
            if (two && !(b0 >= 0xC2 && b0 <= 0xDF && (b1 & 0xC0) == 0x80))
                break;
            const unsigned unit = two ? ((b0 & 0x1F) << 6) | (b1 & 0x3F) : b0;
            *out = char16_t(unit);
            out += unit != 0;
            p += 1 + two;
        }
        if (p >= end || (p >= stop && p < end - 1))
            continue;

        // One sequence of any kind: the last byte, or a longer or ill-formed sequence.
        const unsigned char b0 = *p;
        if (b0 < 0x80) {
            if (b0 != 0)
                *out++ = b0;
            ++p;
            continue;
        }
        char32_t cp = 0;
        int extra = 0;
        unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            cp = b0 & 0x1F;
            extra = 1;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            cp = b0 & 0x0F;
            extra = 2;
            if (b0 == 0xE0)
                low = 0xA0;  // no overlong forms
            else if (b0 == 0xED)
                high = 0x9F;  // no encoded surrogates
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            cp = b0 & 0x07;
            extra = 3;
            if (b0 == 0xF0)
                low = 0x90;
            else if (b0 == 0xF4)
                high = 0x8F;  // nothing above U+10FFFF
        } else {
            return nullptr;
        }
        if (end - p <= extra)
            return nullptr;
        if (p[1] < low || p[1] > high)
            return nullptr;
        cp = (cp << 6) | (p[1] & 0x3F);
        for (int i = 2; i <= extra; ++i) {
            if (!IsContinuationByte(p[i]))
                return nullptr;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        p += extra + 1;
        if (cp < 0x10000) {
            *out++ = char16_t(cp);
        } else {
            cp -= 0x10000;
            *out++ = char16_t(0xD800 + (cp >> 10));
            *out++ = char16_t(0xDC00 + (cp & 0x3FF));
        }
    }
    return out;
}

// Writes the UTF-8 form of text at o, at most three bytes per unit; returns
// the end of what was written. An unpaired surrogate becomes U+FFFD.
char* EncodeUtf8Into(char* o, QStringView text)
{
    const qsizetype size = text.size();
    const char16_t* s = text.utf16();
    qsizetype i = 0;
    while (i < size) {
        if (kHasShuffle && size - i >= 8) {
            EncodeShortUnits(s, i, size, o);
            if (i >= size)
                break;
        }
#ifdef __SSE2__
        // ASCII sixteen units at a time. All sixteen are narrowed and o
        // moves on by the run's length; o has room for them, three bytes per unit.
        if (size - i >= 16) {
            const __m128i high = _mm_set1_epi16(short(0xFF80));
            const __m128i zero = _mm_setzero_si128();
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
            const __m128i asciiA = _mm_cmpeq_epi16(_mm_and_si128(a, high), zero);
            const __m128i asciiB = _mm_cmpeq_epi16(_mm_and_si128(b, high), zero);
            const unsigned ascii = unsigned(_mm_movemask_epi8(_mm_packs_epi16(asciiA, asciiB)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(a, b));
            if (ascii == 0xFFFF) {
                o += 16;
                i += 16;
                continue;
            }
            const int run = __builtin_ctz(~ascii);
            o += run;
            i += run;
        }
#endif
        // Then up to sixteen units below U+0800 (Latin, Cyrillic, Greek)
        // without a branch per character; a one-byte form leaves a spare
        // byte behind it, which the next one covers.
        const qsizetype stop = std::min(size, i + 16);
        while (i < stop) {
            const unsigned c = s[i];
            if (c >= 0x800)
                break;
            const bool two = c >= 0x80;
            o[0] = char(two ? 0xC0 | (c >> 6) : c);
            o[1] = char(0x80 | (c & 0x3F));
            o += 1 + two;
            ++i;
        }
        if (i >= stop)
            continue;

        char32_t c = s[i++];
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c <= 0xDBFF && i < size && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (s[i] - 0xDC00);
                ++i;
                *o++ = char(0xF0 | (c >> 18));
                *o++ = char(0x80 | ((c >> 12) & 0x3F));
                *o++ = char(0x80 | ((c >> 6) & 0x3F));
                *o++ = char(0x80 | (c & 0x3F));
                continue;
            }
            c = 0xFFFD;
        }
        *o++ = char(0xE0 | (c >> 12));
        *o++ = char(0x80 | ((c >> 6) & 0x3F));
        *o++ = char(0x80 | (c & 0x3F));
    }
    return o;
}

int WellFormedSequenceLength(const unsigned char* p, const unsigned char* end)
{
    const unsigned char b = *p;
    if (b < 0x80)
        return 1;
    int length = 0;
    char32_t least = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        least = 0x10000;
    } else {
        return 0;
    }
    if (end - p < length)
        return 0;
    char32_t c = b & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        if (!IsContinuationByte(p[k]))
            return 0;
        c = (c << 6) | (p[k] & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

qsizetype Utf16Units(const char* text, qsizetype length)
{
    qsizetype units = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        units += !IsContinuationByte(b);
        units += b >= 0xF0;
    }
    return units;
}

qsizetype PrefixWithinUnits(const char* text, qsizetype length, qsizetype maxUnits)
{
    qsizetype units = 0;
    qsizetype i = 0;
    while (i < length) {
        const auto b = static_cast<unsigned char>(text[i]);
        const int size = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        const int need = size == 4 ? 2 : 1;
        if (units + need > maxUnits || i + size > length)
            break;
        units += need;
        i += size;
    }
    return i;
}
