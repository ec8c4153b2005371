// SPDX-License-Identifier: GPL-3.0-or-later
#include "SubtitleFile.h"

#include "Errors.h"
#include "FileAccess.h"
#include "Utf8.h"

#include <algorithm>
#include <memory>
#include <vector>

char16_t* DecodeFileChunk(const unsigned char* p, qsizetype size, qint64 at, char16_t* out)
{
    if (at == 0 && QByteArrayView(p, size).startsWith(kByteOrderMark)) {
        p += kByteOrderMark.size();
        size -= kByteOrderMark.size();
    }
    char16_t* const end = DecodeUtf8Into(p, p + size, out);
    if (!end)
        throw TDecodeError();
    return end;
}

void SetUserTextUtf8(TPaneLines& pane, const char* bytes, qsizetype size)
{
    // Decoded straight into the pane's store; text that is not UTF-8 (it
    // cannot come from typing) goes through Qt's decoder, which replaces.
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

qsizetype MostUnitsKept(qsizetype capacity)
{
    return capacity > (kTooLong - 2) / 2 ? kTooLong : 2 * capacity + 2;
}

QByteArray ReadSubtitleFileBytes(const QString& path, qint64 mostBytes)
{
    TFileStamp stamp;
    const TFd file = OpenForReading(path, stamp);
    if (stamp.size > mostBytes)
        throw TCapacityError();
    QByteArray bytes(qsizetype(stamp.size), Qt::Uninitialized);
    ReadRange(path, file.fd, 0, stamp.size, reinterpret_cast<unsigned char*>(bytes.data()));
    CheckEndsAt(path, file.fd, stamp);  // a file that grew or was written meanwhile is told too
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
        const auto* p = reinterpret_cast<const unsigned char*>(held.constData());
        // UTF-16 never needs more units than UTF-8 bytes.
        char16_t* const room = lines.BeginFill(held.size());
        written = DecodeFileChunk(p, held.size(), 0, room) - room;
    }  // the bytes go before the lines are found
    lines.EndFill(written);
    pane.TakeLines(lines);
}

void LoadSubtitleFile(const QString& path, TPaneLines& pane, qint64 chunkBytes)
{
    TFileStamp stamp;
    const TFd file = OpenForReading(path, stamp);
    LoadOpenedSubtitleFile(path, file.fd, stamp, pane, chunkBytes);
}

void LoadOpenedSubtitleFile(const QString& path, int fd, const TFileStamp& stamp, TPaneLines& pane, qint64 chunkBytes)
{
    const qint64 size = stamp.size;
    // The file is read in chunks that stay in the cache and decoded straight
    // into the new list's store, so its bytes are never held whole. The
    // lines are built aside: a file that does not decode or does not fit
    // leaves the pane with its old lines.
    TPaneLines lines(pane.Capacity());
    // Past what may still fit, the rest is decoded in a scratch room.
    const qsizetype enough = MostUnitsKept(pane.Capacity());
    qsizetype room = std::min(qsizetype(size), enough);  // UTF-16 never needs more units than UTF-8 bytes
    char16_t* out = lines.BeginFill(room);
    qsizetype written = 0;
    qint64 past = 0;  // units decoded in the scratch room
    std::vector<unsigned char> chunk;
    std::vector<char16_t> scratch;
    for (qint64 begin = 0; begin < size;) {
        // The text is split into lines only once whole, so a long line
        // may be read in several chunks.
        const qint64 end = ChunkEnd(path, fd, size, begin, chunkBytes, chunk, 4 * chunkBytes);
        ReadRange(path, fd, begin, end, chunk);
        const qsizetype bytes = qsizetype(end - begin);
        if (written > enough) {
            scratch.resize(std::max(scratch.size(), size_t(bytes)));
            past += DecodeFileChunk(chunk.data(), bytes, begin, scratch.data()) - scratch.data();
        } else {
            if (written + bytes > room) {
                // Only past enough: the text cannot fit, but goes on being checked.
                room = std::max(written + bytes, room * 2);
                out = lines.GrowFill(room);
            }
            written = DecodeFileChunk(chunk.data(), bytes, begin, out + written) - out;
        }
        begin = end;
    }
    CheckEndsAt(path, fd, stamp);
    if (written > enough)
        throw TCapacityError(written + past);
    lines.EndFill(written);
    pane.TakeLines(lines);
}
