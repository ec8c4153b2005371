// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringView>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// The first place at or after from where text holds one of chars, or the
// size of text: eight characters at a time where the processor can, as the
// writers and the reading look at every line for a few rare characters.
template <size_t N>
qsizetype FindFirstOf(QStringView text, qsizetype from, const char16_t (&chars)[N])
{
    const char16_t* const begin = reinterpret_cast<const char16_t*>(text.data());
    const char16_t* at = begin + from;
    const char16_t* const end = begin + text.size();
#ifdef __SSE2__
    __m128i wanted[N];
    for (size_t k = 0; k < N; ++k)
        wanted[k] = _mm_set1_epi16(short(chars[k]));
    for (; end - at >= 8; at += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        __m128i hits = _mm_cmpeq_epi16(block, wanted[0]);
        for (size_t k = 1; k < N; ++k)
            hits = _mm_or_si128(hits, _mm_cmpeq_epi16(block, wanted[k]));
        if (const int mask = _mm_movemask_epi8(hits))
            return at - begin + __builtin_ctz(unsigned(mask)) / 2;
    }
#endif
    for (; at < end; ++at)
        for (const char16_t c : chars)
            if (*at == c)
                return at - begin;
    return text.size();
}

// Whether text holds each of chars, into holds: one pass over it.
template <size_t N>
void FindEach(QStringView text, const char16_t (&chars)[N], bool (&holds)[N])
{
    const char16_t* at = reinterpret_cast<const char16_t*>(text.data());
    const char16_t* const end = at + text.size();
    for (bool& held : holds)
        held = false;
#ifdef __SSE2__
    __m128i wanted[N], seen[N];
    for (size_t k = 0; k < N; ++k) {
        wanted[k] = _mm_set1_epi16(short(chars[k]));
        seen[k] = _mm_setzero_si128();
    }
    for (; end - at >= 8; at += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        for (size_t k = 0; k < N; ++k)
            seen[k] = _mm_or_si128(seen[k], _mm_cmpeq_epi16(block, wanted[k]));
    }
    for (size_t k = 0; k < N; ++k)
        holds[k] = _mm_movemask_epi8(seen[k]) != 0;
#endif
    for (; at < end; ++at)
        for (size_t k = 0; k < N; ++k)
            holds[k] |= *at == chars[k];
}
