// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileAccess.h"

#include "Utf8.h"

#include "FileName.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The failures of opening and reading, in the window's own words (Errors.h).
[[noreturn]] void ThrowTooLong()
{
    throw TFileError(QStringLiteral("The specified file is too long."));
}

[[noreturn]] void ThrowChanged(const QString& path)
{
    throw TChangedError(QStringLiteral("The file \"%1\" changed while it was read").arg(path));
}

QString SystemText(int error)
{
    // strerror returns bytes in the locale's encoding, so they are decoded as such and not as
    // UTF-8.
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void ThrowCannotOpen(const QString& path, const QString& reason)
{
    throw TFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason));
}

namespace {

bool IsFolder(const QByteArray& path)
{
    // stat follows links, so a link to a folder counts as one. A failed stat, whatever its reason,
    // answers false.
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

// The checks made before a file is opened, with the descriptions users know.
void CheckPathBeforeOpen(const QString& path)
{
    if (path.isEmpty())
        throw TFileError(QStringLiteral("The path format is not supported"));
    // Checked before the path is encoded: a system call reads its path only up to the first NUL
    // and would look at a shorter path than the one given.
    if (path.contains(QChar(u'\0')))
        throw TFileError(QStringLiteral("Invalid characters in path"));

    const QByteArray encoded = EncodeFileName(path);
    struct stat info {};
    // This shows only that something stands there. Folders and devices pass and are refused in
    // OpenForReading, once opened.
    if (::stat(encoded.constData(), &info) == 0)
        return;
    // Kept at once, as the calls below may overwrite errno.
    const int error = errno;
    switch (error) {
    case ENAMETOOLONG: throw TFileError(QStringLiteral("The specified path is too long"));
    // ENOENT comes both for a missing file and for a missing folder on the way, so the parent is
    // looked up to tell them apart. For "/a/b.srt" the file is what is missing if "/a" is a
    // folder, otherwise the path.
    case ENOENT: {
        const QByteArray folder = EncodeFileName(QFileInfo(path).absolutePath());
        if (IsFolder(folder))
            throw TFileError(QStringLiteral("The specified file was not found"));
        throw TFileError(QStringLiteral("The specified path was not found"));
    }
    case ENOTDIR: throw TFileError(QStringLiteral("The specified path was not found"));
    default: ThrowCannotOpen(path, SystemText(error));
    }
}

TFd::~TFd()
{
    if (fd >= 0)
        ::close(fd);
}

TFd OpenForReading(const QString& path, TFileStamp& stamp)
{
    CheckPathBeforeOpen(path);
    const QByteArray encoded = EncodeFileName(path);
    // Non-blocking so that a FIFO or device cannot hang the program before
    // it is refused as not a regular file.
    TFd file{::open(encoded.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (file.fd < 0)
        ThrowCannotOpen(path, SystemText(errno));

    // Asked of the descriptor and not of the path, so the answers describe the file that was
    // opened even if the path now leads to another. When a check below throws, the destructor of
    // TFd closes it.
    struct stat info {};
    if (::fstat(file.fd, &info) != 0)
        ThrowCannotOpen(path, SystemText(errno));
    if (S_ISDIR(info.st_mode))
        ThrowCannotOpen(path, SystemText(EISDIR));
    if (!S_ISREG(info.st_mode))
        ThrowCannotOpen(path, QStringLiteral("Not a regular file"));
    if (info.st_size >= kTooLong)
        ThrowTooLong();
    // CheckEndsAt compares these with the file's state after reading.
    stamp.size = info.st_size;
    stamp.modified = info.st_mtim;
    stamp.changed = info.st_ctim;
    return file;
}

// Returns as soon as some bytes have come, perhaps fewer than length; 0 means the end of the file.
// pread leaves the descriptor's own position alone, so ranges can be read in any order.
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

[[noreturn]] void ThrowWriteFailed(int error)
{
    throw TWriteError(error);
}

void WriteAt(int fd, const char* data, qsizetype size, qint64 offset)
{
    // pwrite may take only part of the data, so the loop goes on from where it stopped.
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ThrowWriteFailed(n < 0 ? errno : ENOSPC);  // nothing written: no room
        data += n;
        size -= n;
        offset += n;
    }
}

// Writes at the descriptor's own position, unlike WriteAt, and its error carries the system's
// reason as its text.
void WriteAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw TFileError(SystemText(n < 0 ? errno : EIO));
        data += n;
        size -= n;
    }
}

// The end (exclusive) of the chunk starting at begin: just after the first line feed that makes it
// at least chunkBytes long, else the end of the file. A positive mostBytes limits how far a long
// line can stretch it.
qint64 ChunkEnd(const QString& path, int fd, qint64 size, qint64 begin, qint64 chunkBytes,
                std::vector<unsigned char>& buffer, qint64 mostBytes)
{
    constexpr qsizetype kLook = 4096;
    if (buffer.size() < size_t(kLook))
        buffer.resize(size_t(kLook));
    chunkBytes = std::max<qint64>(1, chunkBytes);
    const qint64 cut = mostBytes > 0 ? begin + std::max(mostBytes, chunkBytes) : size;
    // The chunk's last byte if it had just chunkBytes. With begin 0 and chunkBytes 10 the search
    // starts at 9: a line feed there gives the end 10, one at 8 is passed over.
    qint64 pos = begin + chunkBytes - 1;
    while (pos < size && pos < cut) {
        const qsizetype n =
            ReadSomeAt(path, fd, buffer.data(), qsizetype(std::min<qint64>({kLook, size - pos, cut - pos})), pos);
        if (n == 0)
            ThrowChanged(path);  // shorter than it was at open
        if (const void* lineFeed = std::memchr(buffer.data(), '\n', size_t(n)))
            return pos + (static_cast<const unsigned char*>(lineFeed) - buffer.data()) + 1;
        pos += n;
    }
    if (cut >= size)
        return size;
    // A long line is cut, before the continuation bytes at the cut (three
    // at most in UTF-8; a longer run is ill-formed wherever it is cut).
    unsigned char around[4] = {};
    // Starting no earlier than begin + 1 keeps the chunk from being empty, so a caller going from
    // chunk to chunk moves on. At most four bytes are read, the one at the cut included.
    const qint64 from = std::max(begin + 1, cut - 3);
    const qsizetype n = ReadSomeAt(path, fd, around, qsizetype(cut + 1 - from), from);
    if (n != cut + 1 - from)
        ThrowChanged(path);
    qint64 end = cut;
    // With cut 100 and from 97, continuation bytes at 100 and 99 and a lead byte at 98 give the
    // end 98, so the whole character goes to the next chunk.
    while (end > from && IsContinuationByte(around[end - from]))
        --end;
    return end;
}

void ReadRange(const QString& path, int fd, qint64 begin, qint64 end, unsigned char* to)
{
    const qsizetype length = qsizetype(end - begin);
    for (qsizetype got = 0; got < length;) {
        const qsizetype n = ReadSomeAt(path, fd, to + got, length - got, begin + got);
        if (n == 0)
            ThrowChanged(path);
        got += n;
    }
}

void ReadRange(const QString& path, int fd, qint64 begin, qint64 end, std::vector<unsigned char>& buffer)
{
    // The buffer grows but never shrinks, so it may be longer than the range; only its first end -
    // begin bytes are from this read.
    if (buffer.size() < size_t(end - begin))
        buffer.resize(size_t(end - begin));
    ReadRange(path, fd, begin, end, buffer.data());
}

void CheckEndsAt(const QString& path, int fd, const TFileStamp& stamp)
{
    unsigned char byte = 0;
    // The first offset past the old end: a file of 100 bytes has none at 100, so a byte read there
    // means it has grown.
    if (ReadSomeAt(path, fd, &byte, 1, stamp.size) != 0)
        ThrowChanged(path);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        ThrowCannotOpen(path, SystemText(errno));
    const auto same = [](const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    // The change time also catches a rewrite of the same length whose modification time was set
    // back.
    if (info.st_size != stamp.size || !same(info.st_mtim, stamp.modified) || !same(info.st_ctim, stamp.changed))
        ThrowChanged(path);
}
