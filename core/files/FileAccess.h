// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Errors.h"

#include <QByteArrayView>
#include <QString>

#include <ctime>

#include <utility>
#include <vector>

// The descriptor, the checks before a file is opened with the texts users
// know, and the read and write loops.
//
// Words: a chunk is the bytes of a file read and decoded at a time; it
// always ends just after a line feed (or at the end of the file), so that no
// line break or multi-byte sequence is cut between two chunks.

inline constexpr qint64 kTooLong = qint64(1) << 31;
inline constexpr QByteArrayView kFileLineBreak("\r\n");
inline constexpr QByteArrayView kByteOrderMark("\xEF\xBB\xBF");

[[noreturn]] void ThrowTooLong();
// Another program wrote the file while it was read.
[[noreturn]] void ThrowChanged(const QString& path);
[[noreturn]] void ThrowCannotOpen(const QString& path, const QString& reason);
// Throws TWriteError with the error (errno as it stands by default).
[[noreturn]] void ThrowWriteFailed(int error = errno);
QString SystemText(int error);

void CheckPathBeforeOpen(const QString& path);

// Closes the descriptor on every way out.
struct TFd {
    explicit TFd(int descriptor) : fd(descriptor) {}
    TFd(TFd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    ~TFd();
    int fd;
};

// What fstat tells of an open file that a change to it moves: its size,
// its modification time and its change time (an in-place rewrite of the
// same length moves these two).
struct TFileStamp {
    qint64 size = 0;
    timespec modified{};
    timespec changed{};
};

// Opens a regular file for reading; its stamp from fstat goes to stamp.
TFd OpenForReading(const QString& path, TFileStamp& stamp);
// Reads up to length bytes at offset; 0 at the end of the file.
qsizetype ReadSomeAt(const QString& path, int fd, unsigned char* to, qsizetype length, qint64 offset);
// Writes all of [data, data + size) at offset, or throws.
void WriteAt(int fd, const char* data, qsizetype size, qint64 offset);
// Writes all of it where the descriptor stands (a pipe, a terminal), or throws.
void WriteAll(int fd, const char* data, qsizetype size);

// The end of the chunk of the file's first size bytes that begins at begin,
// a line start: just past the first line feed at or after
// begin + chunkBytes - 1, or size when none comes before it. buffer is
// scratch. Throws ThrowChanged when the file is shorter than size.
//
// With mostBytes, a reader that needs no whole lines (the loader) bounds a
// chunk within a long line: where no line feed comes before
// begin + mostBytes, the chunk ends there instead, moved back before the
// continuation bytes of a UTF-8 sequence so that none is cut.
qint64 ChunkEnd(const QString& path, int fd, qint64 size, qint64 begin, qint64 chunkBytes,
                std::vector<unsigned char>& buffer, qint64 mostBytes = 0);
// Reads the bytes [begin, end) to to; ThrowChanged when the file ends
// before end.
void ReadRange(const QString& path, int fd, qint64 begin, qint64 end, unsigned char* to);
// The same into buffer, which grows to hold them.
void ReadRange(const QString& path, int fd, qint64 begin, qint64 end, std::vector<unsigned char>& buffer);
// Once the file's first stamp.size bytes are read: ThrowChanged when it
// goes on past them, as it grew since it was opened, or when its times are
// no longer those of the stamp, as it was written meanwhile.
void CheckEndsAt(const QString& path, int fd, const TFileStamp& stamp);
