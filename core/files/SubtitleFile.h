// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Errors.h"
#include "FileAccess.h"
#include "TPaneLines.h"

#include <QByteArray>
#include <QString>

// The loader: a file, or bytes as a file holds them, into a pane.

// How much of a file is read and decoded at a time (see FileAccess.h).
inline constexpr qint64 kLoadChunkBytes = qint64(256) << 10;

// Reads the file at path as UTF-8 into the pane: one leading byte-order mark
// is skipped, every NUL is dropped, line ends may be CR LF, CR or LF. Throws
// TFileError or TCapacityError; on any failure the pane is left as it was.
void LoadSubtitleFile(const QString& path, TPaneLines& pane, qint64 chunkBytes = kLoadChunkBytes);
// The same for a file the caller has opened with OpenForReading, which
// gave its stamp.
void LoadOpenedSubtitleFile(const QString& path, int fd, const TFileStamp& stamp, TPaneLines& pane,
                            qint64 chunkBytes = kLoadChunkBytes);

// How many units of a file's text a loader keeps while it reads it into a
// pane of capacity characters: every line break takes at most two
// characters of the text, so a longer text cannot fit. Past it the rest is
// only checked, since a byte that does not decode must still be told
// rather than the lack of room.
qsizetype MostUnitsKept(qsizetype capacity);

// The whole file as it is, with the checks and failure texts of
// LoadSubtitleFile, for a caller that decodes it otherwise. A file of more
// than mostBytes is refused unread with the capacity failure.
QByteArray ReadSubtitleFileBytes(const QString& path, qint64 mostBytes);

// The most bytes a text that fits a pane of this capacity can take in any
// encoding: four a character (UTF-32) and a byte-order mark.
constexpr qint64 MostEncodedBytes(qsizetype capacity)
{
    return 4 * qint64(capacity) + 4;
}

// The same for bytes already read, as a file holds them.
void LoadSubtitleBytes(QByteArray bytes, TPaneLines& pane);

// Decodes a chunk of a file, the bytes [p, p + size) found at offset at, to
// out (room for one unit per byte): the byte-order mark a file may begin
// with is skipped when at is 0 (only one: a second is text, U+FEFF). The end
// of what was written; throws TDecodeError for ill-formed text.
char16_t* DecodeFileChunk(const unsigned char* p, qsizetype size, qint64 at, char16_t* out);

// Sets text typed into a pane, given in UTF-8, with the line rule of
// SetUserText; every U+0000 is removed, and ill-formed bytes become U+FFFD.
void SetUserTextUtf8(TPaneLines& pane, const char* bytes, qsizetype size);
