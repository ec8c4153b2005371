// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Errors.h"

#include <QByteArrayView>
#include <QString>

#include <utility>

// The descriptor, the checks before a file is opened with the texts users
// know, and the read and write loops.

inline constexpr qint64 kTooLong = qint64(1) << 31;
inline constexpr QByteArrayView kFileLineBreak("\r\n");
inline constexpr QByteArrayView kByteOrderMark("\xEF\xBB\xBF");

[[noreturn]] void ThrowTooLong();
// Another program wrote the file while it was read.
[[noreturn]] void ThrowChanged(const QString& path);
[[noreturn]] void ThrowCannotOpen(const QString& path, const QString& reason);
[[noreturn]] void ThrowWriteFailed();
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

// Opens a regular file for reading; its size from fstat goes to size.
TFd OpenForReading(const QString& path, qint64& size);
// Reads up to length bytes at offset; 0 at the end of the file.
qsizetype ReadSomeAt(const QString& path, int fd, unsigned char* to, qsizetype length, qint64 offset);
// Writes all of [data, data + size) at offset, or throws.
void WriteAt(int fd, const char* data, qsizetype size, qint64 offset);
