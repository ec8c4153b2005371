// SPDX-License-Identifier: GPL-3.0-or-later
#include "SubtitleFile.h"

#include "FileAccess.h"
#include "FileName.h"
#include "Parallel.h"
#include "Utf8.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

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
