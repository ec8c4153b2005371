// SPDX-License-Identifier: GPL-3.0-or-later
#include "SubtitleFile.h"

#include "AtomicFile.h"
#include "FileName.h"
#include "PairByTime.h"

#include "Errors.h"
#include "Parallel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

namespace {

constexpr qint64 kTooLong = qint64(1) << 31;
constexpr QByteArrayView kFileLineBreak("\r\n");
constexpr QByteArrayView kByteOrderMark("\xEF\xBB\xBF");

[[noreturn]] void ThrowTooLong()
{
    throw TFileError(QStringLiteral("The specified file is too long."));
}

// Another program wrote the file while it was read: what was read is
// neither the old file nor the new one.
[[noreturn]] void ThrowChanged(const QString& path)
{
    throw TFileError(QStringLiteral("The file \"%1\" changed while it was read").arg(path));
}

QString SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void ThrowCannotOpen(const QString& path, const QString& reason)
{
    throw TFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason));
}

bool IsFolder(const QByteArray& path)
{
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The checks made before a file is opened, with the descriptions users know.
void CheckPathBeforeOpen(const QString& path)
{
    if (path.isEmpty())
        throw TFileError(QStringLiteral("The path format is not supported"));
    if (path.contains(QChar(u'\0')))
        throw TFileError(QStringLiteral("Invalid characters in path"));

    const QByteArray encoded = EncodeFileName(path);
    struct stat info {};
    if (::stat(encoded.constData(), &info) == 0)
        return;
    const int error = errno;
    switch (error) {
    case ENAMETOOLONG:
        throw TFileError(QStringLiteral("The specified path is too long"));
    case ENOENT: {
        const QByteArray folder = EncodeFileName(QFileInfo(path).absolutePath());
        if (IsFolder(folder))
            throw TFileError(QStringLiteral("The specified file was not found"));
        throw TFileError(QStringLiteral("The specified path was not found"));
    }
    case ENOTDIR:
        throw TFileError(QStringLiteral("The specified path was not found"));
    default:
        ThrowCannotOpen(path, SystemText(error));
    }
}

// Closes the descriptor on every way out.
struct TFd {
    explicit TFd(int descriptor) : fd(descriptor) {}
    TFd(TFd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    ~TFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd;
};

// Opens a regular file for reading; its size from fstat goes to size.
TFd OpenForReading(const QString& path, qint64& size)
{
    CheckPathBeforeOpen(path);
    const QByteArray encoded = EncodeFileName(path);
    // Non-blocking so that a FIFO or device cannot hang the program before
    // it is refused as not a regular file.
    TFd file{::open(encoded.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (file.fd < 0)
        ThrowCannotOpen(path, SystemText(errno));

    struct stat info {};
    if (::fstat(file.fd, &info) != 0)
        ThrowCannotOpen(path, SystemText(errno));
    if (S_ISDIR(info.st_mode))
        ThrowCannotOpen(path, SystemText(EISDIR));
    if (!S_ISREG(info.st_mode))
        ThrowCannotOpen(path, QStringLiteral("Not a regular file"));
    if (info.st_size >= kTooLong)
        ThrowTooLong();
    size = info.st_size;
    return file;
}

// Reads up to length bytes at offset; 0 at the end of the file.
qsizetype ReadSomeAt(const QString& path, int fd, unsigned char* to, qsizetype length, qint64 offset)
{
    for (;;) {
        const ssize_t n = ::pread(fd, to, size_t(length), off_t(offset));
        if (n >= 0)
            return qsizetype(n);
        if (errno != EINTR)
            ThrowCannotOpen(path, SystemText(errno));
    }
}

inline bool IsContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

} // namespace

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
__attribute__((target("ssse3"))) inline void DecodeHalf(__m128i first, __m128i following, unsigned drop,
                                                        char16_t*& out)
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
__attribute__((target("ssse3"))) const unsigned char* DecodeShortSequences(const unsigned char* p,
                                                                          const unsigned char* const end,
                                                                          char16_t*& out)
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
inline const unsigned char* DecodeShortSequences(const unsigned char* p, const unsigned char*, char16_t*&) { return p; }
inline void EncodeShortUnits(const char16_t*, qsizetype&, qsizetype, char*&) {}
#endif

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
            if (!IsContinuation(p[i]))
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

} // namespace

std::optional<QString> DecodeUtf8DroppingNul(const char* bytes, qsizetype size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    QString text(size, Qt::Uninitialized);  // UTF-16 never needs more units than UTF-8 bytes
    char16_t* const start = reinterpret_cast<char16_t*>(text.data());
    char16_t* const stop = DecodeUtf8Into(p, p + size, start);
    if (!stop)
        return std::nullopt;
    text.truncate(stop - start);
    return text;
}

namespace {

// Writes the UTF-8 form of text at o, at most three bytes per unit; returns
// the end of what was written. An unpaired surrogate becomes U+FFFD.
char* EncodeUtf8(char* o, QStringView text)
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

} // namespace

namespace {

// AppendPaneUtf8 for the lines before end alone.
void AppendLinesUtf8(QByteArray& out, const TPaneLines& pane, int& next, int end, qsizetype limit,
                     QByteArrayView lineBreak)
{
    // Writes straight into out's room, which grows now and then rather
    // than once per line.
    const int count = pane.Count();
    const qsizetype breakSize = lineBreak.size();
    qsizetype used = out.size();
    char* base = out.data();
    qsizetype room = out.size();
    while (next < end && used < limit) {
        const QStringView line = pane.Get(next);
        const qsizetype most = line.size() * 3 + breakSize;
        if (room - used < most) {
            out.resize(std::max(room * 2, used + most + 4096));
            base = out.data();
            room = out.size();
        }
        char* o = EncodeUtf8(base + used, line);
        ++next;
        if (next < count || pane.EndsWithLineBreak()) {
            for (qsizetype k = 0; k < breakSize; ++k)
                o[k] = lineBreak[k];
            o += breakSize;
        }
        used = o - base;
    }
    out.resize(used);
}

} // namespace

void AppendPaneUtf8(QByteArray& out, const TPaneLines& pane, int& next, qsizetype limit, QByteArrayView lineBreak)
{
    AppendLinesUtf8(out, pane, next, pane.Count(), limit, lineBreak);
}

QByteArray SubtitleBytes(const TPaneLines& pane)
{
    QByteArray bytes = kByteOrderMark.toByteArray();
    int next = 0;
    AppendPaneUtf8(bytes, pane, next, std::numeric_limits<qsizetype>::max(), kFileLineBreak);
    return bytes;
}

void SetUserTextUtf8(TPaneLines& pane, const char* bytes, qsizetype size)
{
    // Decoded straight into the pane's store; text that is not UTF-8 (it
    // cannot come from typing) takes the long way through Qt's decoder.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    char16_t* const room = pane.BeginFill(size);
    char16_t* const stop = DecodeUtf8Into(p, p + size, room);
    if (!stop) {
        QString text = QString::fromUtf8(bytes, size);
        text.remove(QChar(0));
        pane.SetUserText(text);
        return;
    }
    pane.EndFill(stop - room, true);
}

QByteArray ReadSubtitleFileBytes(const QString& path)
{
    qint64 size = 0;
    const TFd file = OpenForReading(path, size);
    // One byte more than the size seen, to tell a file that grew.
    QByteArray bytes(qsizetype(size) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        const qsizetype n = ReadSomeAt(path, file.fd, reinterpret_cast<unsigned char*>(bytes.data()) + got,
                                       bytes.size() - got, got);
        got += n;
        if (n == 0 || got == bytes.size())
            break;
    }
    if (got != size)
        ThrowChanged(path);
    bytes.resize(got);
    return bytes;
}

void LoadSubtitleBytes(QByteArray bytes, TPaneLines& pane)
{
    // The lines are built aside, so a text that does not decode or does not
    // fit leaves the pane with its old lines. The text is decoded straight
    // into the new list's store, where its lines stay.
    TPaneLines lines(pane.Capacity());
    qsizetype written = 0;
    {
        const QByteArray held = std::move(bytes);
        qsizetype start = 0;
        if (held.startsWith(kByteOrderMark))
            start = 3;  // only one mark: a second one is text (U+FEFF)
        const auto* p = reinterpret_cast<const unsigned char*>(held.constData()) + start;
        const qsizetype size = held.size() - start;
        // UTF-16 never needs more units than UTF-8 bytes.
        char16_t* const room = lines.BeginFill(size);
        char16_t* const stop = DecodeUtf8Into(p, p + size, room);
        if (!stop)
            throw TFileError(kDecodeFailure);
        written = stop - room;
    }  // the bytes go before the lines are found
    lines.EndFill(written);
    pane.TakeLines(lines);
}

namespace {

// The end of [p, end) without a multi-byte sequence cut off by end, which
// then starts the next piece read.
const unsigned char* CompleteEnd(const unsigned char* p, const unsigned char* end)
{
    for (int k = 1; k <= 3 && end - k >= p; ++k) {
        const unsigned char b = end[-k];
        if (IsContinuation(b))
            continue;
        if (b >= 0xC0) {
            const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            if (length > k)
                return end - k;
        }
        break;
    }
    return end;
}

// Where the text of a piece read starts: after the one byte-order mark the
// file may begin with (a second one is text, U+FEFF). -1 while the first
// three bytes are not all at hand.
qsizetype TextStart(bool& markChecked, const unsigned char* piece, qsizetype available, bool atEnd)
{
    if (markChecked)
        return 0;
    if (available < 3 && !atEnd)
        return -1;
    markChecked = true;
    return QByteArrayView(piece, available).startsWith(kByteOrderMark) ? 3 : 0;
}

} // namespace

namespace {

constexpr qsizetype kPiece = qsizetype(256) << 10;

// A large file is read in parts at once, each on a thread of its own. A part
// begins after a line feed, so that no sequence or line break is cut between
// two parts, and its characters are decoded to the place in the store where
// its bytes begin in the file (UTF-16 never needs more units than UTF-8
// bytes), so that no part waits for the one before it.
constexpr qint64 kPartsFrom = qint64(4) << 20;
constexpr qint64 kLeastPart = qint64(2) << 20;
constexpr int kMostParts = 4;

struct TPart {
    qint64 from = 0;  // it begins after the first line feed at or after from - 1 (at 0 for the first)
    qint64 to = 0;    // and ends after the first one at or after to - 1, or at the end of the file
    qint64 begin = 0;
    qint64 end = 0;
    qsizetype written = 0;
};

// Decodes one part of the file's first size bytes into store + part.begin.
void DecodePart(const QString& path, int fd, qint64 size, TPart& part, char16_t* store)
{
    const auto buffer = std::make_unique<unsigned char[]>(size_t(kPiece + 4));
    unsigned char* const piece = buffer.get();
    qint64 pos = 0;
    if (part.from > 0) {
        pos = part.from - 1;
        for (;;) {
            const qsizetype n = pos < size ? ReadSomeAt(path, fd, piece, std::min<qint64>(kPiece, size - pos), pos) : 0;
            if (n == 0) {
                part.begin = part.end = pos;
                return;
            }
            const void* const lineFeed = std::memchr(piece, '\n', size_t(n));
            if (lineFeed) {
                pos += static_cast<const unsigned char*>(lineFeed) - piece + 1;
                break;
            }
            pos += n;
        }
    }
    part.begin = part.end = pos;
    if (pos >= part.to)
        return;  // a line running past the whole part: it belongs to the part before
    char16_t* const out = store + pos;
    qsizetype carried = 0;
    bool markChecked = part.from > 0;
    for (;;) {
        const qsizetype n = pos < size ? ReadSomeAt(path, fd, piece + carried, std::min<qint64>(kPiece, size - pos), pos) : 0;
        pos += n;
        const qsizetype available = carried + n;
        const qint64 pieceAt = pos - available;  // the file offset of piece[0]
        bool last = n == 0;
        const unsigned char* stop = piece + available;
        if (pieceAt + available > part.to - 1) {
            const qsizetype from = std::max<qint64>(0, part.to - 1 - pieceAt);
            if (const void* lineFeed = std::memchr(piece + from, '\n', size_t(available - from))) {
                stop = static_cast<const unsigned char*>(lineFeed) + 1;
                last = true;
            }
        }
        const qsizetype start = TextStart(markChecked, piece, available, last);
        if (start < 0) {
            carried = available;
            continue;
        }
        if (!last)
            stop = CompleteEnd(piece + start, piece + available);
        char16_t* const end = DecodeUtf8Into(piece + start, stop, out + part.written);
        if (!end)
            throw TFileError(kDecodeFailure);
        part.written = end - out;
        if (last) {
            part.end = pieceAt + (stop - piece);
            return;
        }
        carried = piece + available - stop;
        std::memmove(piece, stop, size_t(carried));
    }
}

// Reads the file's first size bytes in parts at once into room of at least
// size units; the units written, one part after another, or -1 when the file
// changed under the reader so that the parts do not meet.
qsizetype DecodeInParts(const QString& path, int fd, qint64 size, char16_t* room)
{
    const int count = PartsFor(size, kLeastPart, kMostParts);
    std::vector<TPart> parts(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        parts[size_t(k)].from = size * k / count;
        parts[size_t(k)].to = size * (k + 1) / count;
    }
    RunInParts(count, [&](int k) { DecodePart(path, fd, size, parts[size_t(k)], room); });

    qsizetype written = 0;
    for (size_t k = 0; k < parts.size(); ++k) {
        const TPart& part = parts[k];
        if (k > 0 && part.begin != parts[k - 1].end)
            return -1;
        if (part.begin != written)  // a part of ASCII alone already stands where it belongs
            std::memmove(room + written, room + part.begin, size_t(part.written) * sizeof(char16_t));
        written += part.written;
    }
    return parts.back().end == size ? written : -1;
}

} // namespace

void LoadSubtitleFile(const QString& path, TPaneLines& pane)
{
    qint64 size = 0;
    const TFd file = OpenForReading(path, size);

    // The file is read in pieces that stay in the cache and decoded straight
    // into the new list's store, so its bytes are never held whole. The
    // lines are built aside: a file that does not decode or does not fit
    // leaves the pane with its old lines.
    TPaneLines lines(pane.Capacity());
    // Every line break takes at most two characters of the text, so a text
    // of more than twice the capacity cannot fit: past that the rest is
    // only checked, in a small scratch room, since a byte that does not
    // decode must still be told rather than the lack of room.
    const qsizetype enough = pane.Capacity() > (kTooLong - 2) / 2 ? kTooLong : 2 * pane.Capacity() + 2;
    qsizetype room = std::min(qsizetype(size), enough);  // UTF-16 never needs more units than UTF-8 bytes
    char16_t* out = lines.BeginFill(room);
    if (size >= kPartsFrom && size <= enough) {
        const qsizetype written = DecodeInParts(path, file.fd, size, out);
        if (written < 0)
            ThrowChanged(path);  // the parts do not meet
        lines.EndFill(written);
        pane.TakeLines(lines);
        return;
    }
    qsizetype written = 0;
    std::unique_ptr<char16_t[]> scratch;
    const auto buffer = std::make_unique<unsigned char[]>(size_t(kPiece + 4));
    unsigned char* const piece = buffer.get();
    qsizetype carried = 0;  // bytes of a sequence cut off by the last read
    qint64 total = 0;  // bytes read, which is where the next read starts
    bool markChecked = false;
    for (;;) {
        const qsizetype n = ReadSomeAt(path, file.fd, piece + carried, kPiece, total);
        total += n;
        if (total >= kTooLong)
            ThrowTooLong();
        const qsizetype available = carried + n;
        const bool atEnd = n == 0;
        const qsizetype start = TextStart(markChecked, piece, available, atEnd);
        if (start < 0) {
            carried = available;
            continue;
        }
        const unsigned char* const stop = atEnd ? piece + available : CompleteEnd(piece + start, piece + available);
        const qsizetype bytes = stop - (piece + start);
        if (written > enough) {
            if (!scratch)
                scratch = std::make_unique<char16_t[]>(size_t(kPiece + 4));
            if (!DecodeUtf8Into(piece + start, stop, scratch.get()))
                throw TFileError(kDecodeFailure);
        } else {
            if (written + bytes > room) {
                // The file grew since it was opened.
                room = std::max(written + bytes, room * 2);
                out = lines.GrowFill(room);
            }
            char16_t* const end = DecodeUtf8Into(piece + start, stop, out + written);
            if (!end)
                throw TFileError(kDecodeFailure);
            written = end - out;
        }
        if (atEnd)
            break;
        carried = piece + available - stop;
        std::memmove(piece, stop, size_t(carried));
    }
    if (total != size)
        ThrowChanged(path);
    if (written > enough)
        throw TCapacityError();
    lines.EndFill(written);
    pane.TakeLines(lines);
}

namespace {

// A long pane is written in parts of its lines at once, each on a thread of
// its own: every part but the first is first encoded to learn its length,
// which gives each its place in the file, then encoded again piece by piece
// and written there. Encoding twice costs less than holding the whole file's
// bytes.
constexpr qsizetype kLeastWrittenPart = qsizetype(1) << 20;
constexpr int kMostWrittenParts = 4;
constexpr qsizetype kWrittenPiece = qsizetype(1) << 20;
constexpr int kMostStreamWorkers = 3;

[[noreturn]] void ThrowWriteFailed()
{
    throw TFileError(QStringLiteral("Failed to Save Stream"));
}

void WriteAt(int fd, const char* data, qsizetype size, qint64 offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ThrowWriteFailed();
        data += n;
        size -= n;
        offset += n;
    }
}

// Syncs a file while it is being written, on a thread of its own, whenever
// some megabytes more have been written since its last sync. Where the
// sync takes time in proportion to the data not yet synced, the sync of the
// commit then has only the last of it to wait for.
class TRunningSync {
public:
    explicit TRunningSync(int fd) : m_fd(fd) {}
    ~TRunningSync() { Stop(); }
    TRunningSync(const TRunningSync&) = delete;
    TRunningSync& operator=(const TRunningSync&) = delete;

    // Bytes more were written; from any thread.
    void Written(qint64 bytes)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_written += bytes;
            if (m_written - m_synced < kSyncedPiece || m_stopping)
                return;
            if (!m_thread.joinable() && !m_noThread) {
                try {
                    m_thread = std::thread([this] { Run(); });
                } catch (const std::system_error&) {
                    m_noThread = true;  // then the commit's sync does it all
                }
            }
        }
        m_wake.notify_one();
    }

    // Stops syncing; false when a sync failed. The system tells a lost write
    // to one sync of the descriptor only, so the commit's sync would not
    // hear of it: the save has failed.
    bool Stop()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
        return !m_failed;
    }

    // Syncs all that was written, alongside a sync of the thread that may
    // still be under way rather than after it, then stops; false when any
    // sync failed.
    bool SyncAllAndStop()
    {
        const bool synced = Sync();
        return Stop() && synced;
    }

private:
    static constexpr qint64 kSyncedPiece = qint64(2) << 20;

    bool Sync() const
    {
        int result;
        do
            result = ::fdatasync(m_fd);
        while (result != 0 && errno == EINTR);
        return result == 0;
    }

    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || m_written - m_synced >= kSyncedPiece; });
            if (m_stopping || m_failed)
                return;
            const qint64 upTo = m_written;
            lock.unlock();
            const bool synced = Sync();
            lock.lock();
            m_failed = !synced;
            m_synced = upTo;
        }
    }

    const int m_fd;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    qint64 m_written = 0;
    qint64 m_synced = 0;
    bool m_stopping = false;
    bool m_failed = false;
    bool m_noThread = false;
    std::thread m_thread;
};

// Writes the pane's lines after the byte-order mark that the file starts with.
void WriteLines(int fd, const TPaneLines& pane, TRunningSync& sync)
{
    const int count = PartsFor(pane.TextLength(), kLeastWrittenPart, kMostWrittenParts);
    const int lines = pane.Count();
    const auto firstLine = [lines, count](int k) { return int(qint64(lines) * k / count); };
    // Calls use(piece) for each piece of part k's bytes.
    const auto encodePart = [&](int k, const auto& use) {
        QByteArray piece;
        piece.reserve(kWrittenPiece + 4096);
        int next = firstLine(k);
        const int end = firstLine(k + 1);
        while (next < end) {
            piece.resize(0);  // keeps the reserved room
            AppendLinesUtf8(piece, pane, next, end, kWrittenPiece, kFileLineBreak);
            use(piece);
        }
    };
    // Writes part k from offset on; returns its length.
    const auto writePart = [&](int k, qint64 offset) {
        const qint64 start = offset;
        encodePart(k, [&](const QByteArray& piece) {
            WriteAt(fd, piece.constData(), piece.size(), offset);
            offset += piece.size();
            sync.Written(piece.size());
        });
        return offset - start;
    };
    // The first part's place is known at once, so it is written while the
    // others are only counted to learn theirs.
    std::vector<qint64> offsets(static_cast<size_t>(count) + 1, 0);
    offsets[0] = kByteOrderMark.size();
    RunInParts(count, [&](int k) {
        qint64 length = 0;
        if (k == 0)
            length = writePart(0, offsets[0]);
        else
            encodePart(k, [&length](const QByteArray& piece) { length += piece.size(); });
        offsets[size_t(k) + 1] = length;
    });
    for (int k = 0; k < count; ++k)
        offsets[size_t(k) + 1] += offsets[size_t(k)];
    if (count > 1)
        RunInParts(count - 1, [&](int k) { writePart(k + 1, offsets[size_t(k) + 1]); });
}

// Writes the byte-order mark the file starts with. The bytes go through the
// descriptor, at their places, so nothing is buffered on the way.
void WriteMark(const TAtomicFile& file)
{
    WriteAt(file.Fd(), kByteOrderMark.data(), kByteOrderMark.size(), 0);
}

} // namespace

// The data is synced explicitly, and a failed sync fails the save: the
// system tells a lost write to one sync only, and a rename over the old
// file before the data is on disk could leave neither after a power cut.
void SaveSubtitleFile(const QString& path, const TPaneLines& pane, bool replace)
{
    TAtomicFile file(path, replace);
    WriteMark(file);
    TRunningSync sync(file.Fd());
    WriteLines(file.Fd(), pane, sync);
    if (!sync.SyncAllAndStop())
        ThrowWriteFailed();
    file.Commit();
}

struct TStreamedSave::TState {
    TState(const QString& path, bool replace) : file(path, replace) {}

    struct THanded {
        std::unique_ptr<TPaneLines> lines;
        qint64 turn;
    };

    // Encodes handed lines, on several threads at once, and writes them in
    // the order they were handed, asking the system to start putting each
    // piece on disk at once: the sync at the end then has less to wait for.
    // Returns once stopping (or, unless wait, once nothing is waiting) and
    // all that was handed is done.
    void Run(bool wait)
    {
        QByteArray bytes;
        for (;;) {
            THanded handed;
            bool skip = false;
            {
                std::unique_lock lock(mutex);
                if (wait)
                    wake.wait(lock, [this] { return !waiting.empty() || stopping; });
                if (waiting.empty())
                    return;
                handed = std::move(waiting.front());
                waiting.pop_front();
                skip = failure || abandoned;
            }
            std::exception_ptr failed;  // encoding may run out of memory, writing out of disk
            if (!skip) {
                try {
                    bytes.resize(0);
                    int next = 0;
                    const TPaneLines& lines = *handed.lines;
                    AppendLinesUtf8(bytes, lines, next, lines.Count(), std::numeric_limits<qsizetype>::max(),
                                    kFileLineBreak);
                    if (lines.Count() > 0 && !lines.EndsWithLineBreak())
                        bytes.append(kFileLineBreak);
                } catch (...) {
                    failed = std::current_exception();
                }
            }
            handed.lines.reset();  // freed here, off the caller's thread

            std::unique_lock lock(mutex);
            written.wait(lock, [&] { return writtenTurns == handed.turn; });
            if (!skip && !failed && !failure && !abandoned && !bytes.isEmpty()) {
                const qint64 at = end;
                end += bytes.size();
                lock.unlock();
                try {
                    const int fd = file.Fd();
                    WriteAt(fd, bytes.constData(), bytes.size(), at);
#ifdef SYNC_FILE_RANGE_WRITE
                    ::sync_file_range(fd, at, bytes.size(), SYNC_FILE_RANGE_WRITE);
#endif
                    sync->Written(bytes.size());
                } catch (...) {
                    failed = std::current_exception();
                }
                lock.lock();
            }
            if (failed && !failure)
                failure = failed;
            ++writtenTurns;
            lock.unlock();
            written.notify_all();
        }
    }

    void Give(TPaneLines& lines)
    {
        auto taken = std::make_unique<TPaneLines>(lines.Capacity());
        taken->TakeLines(lines);
        {
            const std::lock_guard lock(mutex);
            waiting.push_back(THanded{std::move(taken), handedTurns++});
        }
        if (workers.empty())
            Run(false);  // no thread to be had: written on the caller's
        else
            wake.notify_one();
    }

    void Stop(bool abandon)
    {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
            abandoned = abandoned || abandon;
        }
        wake.notify_all();
        for (std::thread& worker : workers)
            worker.join();
        workers.clear();
    }

    void ThrowFailure()
    {
        const std::lock_guard lock(mutex);
        if (failure)
            std::rethrow_exception(failure);
    }

    TAtomicFile file;
    std::unique_ptr<TRunningSync> sync;  // made once the file is open
    std::mutex mutex;
    std::condition_variable wake;     // lines handed, or stopping
    std::condition_variable written;  // a turn written
    std::deque<THanded> waiting;
    qint64 handedTurns = 0;
    qint64 writtenTurns = 0;
    qint64 end = 0;  // of what is written
    std::exception_ptr failure;
    bool stopping = false;
    bool abandoned = false;  // no Finish() to come: what waits is dropped
    std::vector<std::thread> workers;
};

TStreamedSave::TStreamedSave(const QString& path, bool replace) : m_state(std::make_unique<TState>(path, replace))
{
    WriteMark(m_state->file);
    m_state->end = kByteOrderMark.size();
    m_state->sync = std::make_unique<TRunningSync>(m_state->file.Fd());
    const int count = PartsFor(kMostStreamWorkers, 1, kMostStreamWorkers);
    try {
        m_state->workers.reserve(size_t(count));
        for (int k = 0; k < count; ++k)
            m_state->workers.emplace_back([state = m_state.get()] { state->Run(true); });
    } catch (const std::system_error&) {
        // Fewer workers, or none: then the caller's thread writes.
    } catch (...) {
        m_state->Stop(true);
        throw;
    }
}

TStreamedSave::~TStreamedSave()
{
    m_state->Stop(true);  // the uncommitted temporary file goes with the TAtomicFile
}

void TStreamedSave::Hand(TPaneLines& lines)
{
    m_state->ThrowFailure();
    m_state->Give(lines);
}

void TStreamedSave::Finish()
{
    m_state->Stop(false);
    m_state->ThrowFailure();
    if (!m_state->sync->SyncAllAndStop())
        ThrowWriteFailed();
    m_state->file.Commit();
}

void MergeIntoFile(const QString& path, TMergeOrder order, const TPaneLines& richEdit1,
                   const TPaneLines& richEdit2, const TColourSettings& colours, bool replace)
{
    const TMergeRoles roles = MergeRoles(order, richEdit1, richEdit2, colours);
    TStreamedSave save(path, replace);
    MergeBilingualHanded(*roles.lead, *roles.follow, roles.form, roles.leadColouring, roles.followColouring,
                         [&save](TPaneLines& lines) { save.Hand(lines); });
    save.Finish();
}

namespace {

// The merge of two files read at once: each file is read in pieces that end
// at a line feed, decoded on several threads, renumbered piece after piece
// in order on a thread of its own and handed to the merge, whose lines are
// written while it goes on. So the writing starts with the first pieces
// rather than once both files are read.
constexpr int kMostPieceReaders = 4;
// Pieces decoded ahead of the renumbering, and renumbered ahead of the merge:
// a few, so that the memory of pieces done with serves the next ones.
constexpr int kDecodedAhead = 4;
constexpr int kHeldAhead = 4;

// Which pieces the decoding threads take next.
struct TPieceJobs {
    std::mutex mutex;
    std::condition_variable more;  // a piece may be taken
};

// One input of the merge.
struct TMergedInput {
    TMergedInput(const QString& filePath, TFd file, qint64 fileSize, qint64 pieceBytes, TPieceJobs& pieceJobs)
        : path(filePath), fd(std::move(file)), size(fileSize), pieceSize(pieceBytes),
          pieces(int(std::max<qint64>(1, (fileSize + pieceBytes - 1) / pieceBytes))), jobs(pieceJobs),
          decoded(size_t(pieces)), done(size_t(pieces), false), queue(pieces + 1, kHeldAhead)  // and the lines the renumbering kept back
    {
    }

    // The renumbering has taken the pieces before k.
    void Taken(int k)
    {
        {
            const std::lock_guard lock(jobs.mutex);
            taken = k;
        }
        jobs.more.notify_all();
    }

    const QString path;
    const TFd fd;
    const qint64 size;
    const qint64 pieceSize;
    const int pieces;

    TPieceJobs& jobs;
    int given = 0;  // pieces given to decoding threads
    int taken = 0;  // pieces taken by the renumbering

    // From the decoding threads to the renumbering one.
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<std::unique_ptr<TPaneLines>> decoded;
    std::vector<bool> done;

    std::atomic<bool> failed{false};  // it cannot be merged this way
    TLineQueue queue;
    // The timings of each piece's timing lines, when asked for: found as
    // the piece is decoded, since renumbering changes no timing line.
    std::vector<std::vector<TTiming>> timings;
};


// Where piece k begins: after the first line feed at or after its nominal
// start - 1 (0 for the first piece, the file's size past the last).
qint64 PieceStart(const TMergedInput& input, int k, std::vector<unsigned char>& buffer)
{
    if (k <= 0)
        return 0;
    if (k >= input.pieces)
        return input.size;
    qint64 pos = input.pieceSize * k - 1;
    constexpr qsizetype kLook = 4096;
    buffer.resize(size_t(std::max<size_t>(buffer.size(), kLook)));
    while (pos < input.size) {
        const qsizetype n = ReadSomeAt(input.path, input.fd.fd, buffer.data(),
                                       qsizetype(std::min<qint64>(kLook, input.size - pos)), pos);
        if (n == 0)
            throw TFileError(kDecodeFailure);  // shorter than it was: the usual reader tells what became of it
        if (const void* lineFeed = std::memchr(buffer.data(), '\n', size_t(n)))
            return pos + (static_cast<const unsigned char*>(lineFeed) - buffer.data()) + 1;
        pos += n;
    }
    return input.size;
}

// Decodes piece k into a list of its own; nothing for a piece without lines.
std::unique_ptr<TPaneLines> DecodePiece(const TMergedInput& input, int k, std::vector<unsigned char>& buffer)
{
    const qint64 begin = PieceStart(input, k, buffer);
    const qint64 end = PieceStart(input, k + 1, buffer);
    if (end <= begin)
        return nullptr;  // a line running past the whole piece: it belongs to the one before
    const qsizetype length = qsizetype(end - begin);
    buffer.resize(std::max(buffer.size(), size_t(length)));
    for (qsizetype got = 0; got < length;) {
        const qsizetype n = ReadSomeAt(input.path, input.fd.fd, buffer.data() + got, length - got, begin + got);
        if (n == 0)
            throw TFileError(kDecodeFailure);
        got += n;
    }
    const unsigned char* p = buffer.data();
    const unsigned char* const stop = p + length;
    if (begin == 0 && QByteArrayView(p, length).startsWith(kByteOrderMark))
        p += 3;  // only one mark: a second one is text (U+FEFF)
    auto lines = std::make_unique<TPaneLines>(TPaneLines::kUnlimited);
    if (p == stop)
        return lines;
    char16_t* const room = lines->BeginFill(stop - p);
    char16_t* const written = DecodeUtf8Into(p, stop, room);
    if (!written)
        throw TFileError(kDecodeFailure);
    lines->EndFill(written - room);
    return lines;
}

// Takes the decoded pieces in order, checks that the whole fits the pane,
// renumbers them and hands them on. Any failure leaves input failed.
void RenumberPieces(TMergedInput& input, bool renumber, qsizetype capacity)
{
    try {
        qint64 length = 0;  // of the pane as read
        TRenumberWalk walk;
        for (int k = 0; k < input.pieces && !input.failed; ++k) {
            std::unique_ptr<TPaneLines> piece;
            {
                std::unique_lock lock(input.mutex);
                input.ready.wait(lock, [&] { return bool(input.done[size_t(k)]); });
                piece = std::move(input.decoded[size_t(k)]);
            }
            input.Taken(k + 1);
            if (input.failed || !piece)
                continue;
            length += piece->TextLength();
            if (renumber)
                walk.Walk(*piece);
            // The pane as read must fit, and so must every line the
            // renumbering adds, as the pane's own insertions would tell.
            if (length + walk.Growth() > capacity) {
                input.failed = true;
                break;
            }
            input.queue.Add(std::move(piece));
        }
        if (renumber && !input.failed) {
            auto last = std::make_unique<TPaneLines>(TPaneLines::kUnlimited);
            walk.Finish(*last);
            if (length + walk.Growth() > capacity) {
                input.failed = true;
            } else {
                input.queue.Add(std::move(last));
            }
        }
        // A file that grew since it was opened is left to the usual reader.
        if (!input.failed) {
            unsigned char byte = 0;
            if (ReadSomeAt(input.path, input.fd.fd, &byte, 1, input.size) != 0)
                input.failed = true;
        }
    } catch (...) {
        input.failed = true;
    }
    input.Taken(input.pieces);
    input.queue.Close();
}

// Threads that end, joined, on every way out.
class TThreads {
public:
    ~TThreads()
    {
        for (std::thread& thread : m_threads)
            thread.join();
    }
    template <class TWork>
    void Start(TWork&& work) { m_threads.emplace_back(std::forward<TWork>(work)); }

private:
    std::vector<std::thread> m_threads;
};

} // namespace

bool MergeFilesAtOnce(const QString& path1, const QString& path2, bool renumber, const QString& outPath,
                      TMergeOrder order, const TColourSettings& colours, qsizetype capacity, qint64 pieceBytes,
                      TFileTimings* timings, bool replace)
{
    TPieceJobs jobs;
    std::unique_ptr<TMergedInput> inputs[2];
    try {
        const QString paths[2] = {path1, path2};
        for (int f = 0; f < 2; ++f) {
            qint64 size = 0;
            TFd file = OpenForReading(paths[f], size);
            // A pane's character takes at most three bytes (a line break two),
            // so a longer file cannot fit, bar masses of NUL bytes: the usual
            // way refuses it without decoding it whole.
            if (size > 3 * capacity + qint64(kByteOrderMark.size()))
                return false;
            inputs[f] = std::make_unique<TMergedInput>(paths[f], std::move(file), size, std::max<qint64>(1, pieceBytes),
                                                       jobs);
            if (timings)
                inputs[f]->timings.resize(size_t(inputs[f]->pieces));
        }
    } catch (const TError&) {
        return false;
    }

    // A decoding thread takes the next piece of the file whose next piece
    // comes first in the merge, by how far into its file it begins, unless
    // that file's pieces are far enough ahead of its renumbering.
    const auto decode = [&inputs, &jobs](int ahead) {
        std::vector<unsigned char> buffer;
        std::unique_lock lock(jobs.mutex);
        for (;;) {
            TMergedInput* pick = nullptr;
            bool left = false;
            for (auto& input : inputs) {
                if (input->given >= input->pieces)
                    continue;
                left = true;
                if (input->given - input->taken >= ahead && !input->failed)
                    continue;
                if (!pick || double(input->given) / input->pieces < double(pick->given) / pick->pieces)
                    pick = input.get();
            }
            if (!pick) {
                if (!left)
                    return;
                jobs.more.wait(lock);
                continue;
            }
            TMergedInput& input = *pick;
            const int k = input.given++;
            lock.unlock();
            std::unique_ptr<TPaneLines> lines;
            if (!input.failed) {
                try {
                    lines = DecodePiece(input, k, buffer);
                    if (lines && !input.timings.empty())
                        AppendTimings(*lines, input.timings[size_t(k)]);
                } catch (...) {
                    input.failed = true;
                }
            }
            {
                const std::lock_guard done(input.mutex);
                input.decoded[size_t(k)] = std::move(lines);
                input.done[size_t(k)] = true;
            }
            input.ready.notify_all();
            lock.lock();
        }
    };

    std::exception_ptr writeFailure;
    std::optional<TStreamedSave> save;
    {
        TThreads threads;
        // However this ends, the threads read the rest of the files
        // unhindered before they are joined.
        struct TStopReading {
            ~TStopReading()
            {
                for (auto& input : inputs)
                    input->queue.StopReading();
            }
            std::unique_ptr<TMergedInput> (&inputs)[2];
        } stopReading{inputs};
        for (auto& input : inputs) {
            try {
                threads.Start([&input, renumber, capacity] { RenumberPieces(*input, renumber, capacity); });
            } catch (...) {
                input->failed = true;  // and nothing comes to the merge
                input->queue.Close();
            }
        }
        const int hardware = int(std::max(1u, std::thread::hardware_concurrency()));
        const int readers = std::clamp(hardware - 4, 1, kMostPieceReaders);
        int started = 0;
        try {
            for (; started < readers; ++started)
                threads.Start([&decode] { decode(kDecodedAhead); });
        } catch (...) {
            // Fewer threads decode; with none, this one does below.
        }
        if (started == 0)
            decode(std::numeric_limits<int>::max());  // all of them, as the merge has not begun to take any

        const TMergeForm form = MergeFormOf(colours);
        const bool srt1Leads = Srt1Leads(order, form);
        TLineQueue& lead = inputs[srt1Leads ? 0 : 1]->queue;
        TLineQueue& follow = inputs[srt1Leads ? 1 : 0]->queue;
        try {
            save.emplace(outPath, replace);
            MergeBilingualHanded(lead, follow, form, srt1Leads ? colours.srt1 : colours.srt2,
                                 srt1Leads ? colours.srt2 : colours.srt1, [&save](TPaneLines& lines) { save->Hand(lines); });
        } catch (...) {
            writeFailure = std::current_exception();
        }
        // Every file is read to its end, so that a fault anywhere in it is found.
    }
    if (inputs[0]->failed || inputs[1]->failed)
        return false;  // the old file stays; the usual way tells why
    if (writeFailure)
        std::rethrow_exception(writeFailure);
    save->Finish();
    if (timings) {
        for (int f = 0; f < 2; ++f) {
            timings->of[f].clear();
            for (const std::vector<TTiming>& piece : inputs[f]->timings)
                timings->of[f].insert(timings->of[f].end(), piece.begin(), piece.end());
        }
    }
    return true;
}
