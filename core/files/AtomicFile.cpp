// SPDX-License-Identifier: GPL-3.0-or-later
#include "AtomicFile.h"

#include "FileAccess.h"
#include "FileName.h"

#include <QByteArrayList>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

[[noreturn]] void ThrowCannotCreate(const QString& path, const QString& reason)
{
    throw TFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason));
}

TTemporaryWatch g_watch;

void Remember(int folder, const QByteArray& name)
{
    if (g_watch.made)
        g_watch.made(folder, name);
}

void Forget(const QByteArray& name)
{
    if (g_watch.gone)
        g_watch.gone(name);
}

// A short name of its own in the folder, so that any name that can be
// created can also be replaced.
QByteArray TemporaryName()
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[10];
    if (::getrandom(random, sizeof random, 0) != qsizetype(sizeof random)) {
        std::random_device device;
        for (unsigned char& r : random)
            r = static_cast<unsigned char>(device());
    }
    QByteArray name(".srtpair-");
    for (unsigned char r : random)
        name.append(kLetters[r % (sizeof kLetters - 1)]);
    return name;
}

// Where a chain of links from path leads (path itself when it is no link);
// the last one may be missing.
QByteArray Resolved(const QByteArray& path)
{
    QByteArray at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(at.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return at;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(at.constData(), target, sizeof target - 1);
        if (n <= 0)
            return at;
        const QByteArray next(target, n);
        if (next.startsWith('/')) {
            at = next;
        } else {
            const qsizetype slash = at.lastIndexOf('/');
            at = (slash < 0 ? QByteArray() : at.left(slash + 1)) + next;
        }
    }
    return at;
}

void SplitPath(const QByteArray& path, QByteArray& folder, QByteArray& name)
{
    const qsizetype slash = path.lastIndexOf('/');
    folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    name = path.mid(slash + 1);
}

// The old file's owner, group, mode and extended attributes, given to the
// new one where the process may: a refusal leaves the new file as made.
void TakeOver(const QByteArray& old, int fd)
{
    struct stat info {};
    if (::stat(old.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    // Before the mode, which a change of owner may clear. Where it is
    // refused the new file stays the writer's.
    if (::fchown(fd, info.st_uid, info.st_gid) != 0 && errno != EPERM) {
    }
    (void)::fchmod(fd, info.st_mode & 07777);
    const ssize_t size = ::listxattr(old.constData(), nullptr, 0);
    if (size <= 0)
        return;
    QByteArray names(size, '\0');
    const ssize_t listed = ::listxattr(old.constData(), names.data(), size_t(names.size()));
    if (listed <= 0)
        return;
    for (const QByteArray& name : names.left(listed).split('\0')) {
        if (name.isEmpty())
            continue;
        const ssize_t length = ::getxattr(old.constData(), name.constData(), nullptr, 0);
        if (length < 0)
            continue;
        QByteArray value(length, '\0');
        const ssize_t got = ::getxattr(old.constData(), name.constData(), value.data(), size_t(value.size()));
        if (got >= 0)
            (void)::fsetxattr(fd, name.constData(), value.constData(), size_t(got), 0);
    }
}

}  // namespace

bool PathExists(const QString& path)
{
    struct stat info {};
    return ::lstat(EncodeFileName(path).constData(), &info) == 0;
}

bool IsFolderPath(const QString& path)
{
    struct stat info {};
    return ::stat(EncodeFileName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

void WatchTemporaryFiles(TTemporaryWatch watch)
{
    g_watch = watch;
}

TAtomicFile::TAtomicFile(const QString& path, bool replace) : m_path(path), m_replace(replace)
{
    const QByteArray given = EncodeFileName(path);
    if (given.isEmpty())
        ThrowCannotCreate(path, SystemText(ENOENT));
    struct stat linkInfo {};
    const bool standing = ::lstat(given.constData(), &linkInfo) == 0;
    if (standing && !replace)
        throw TExistsError(path);
    m_target = Resolved(given);
    struct stat info {};
    if (::stat(m_target.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            ThrowCannotCreate(path, SystemText(EISDIR));
        if (!S_ISREG(info.st_mode))
            ThrowCannotCreate(path, QStringLiteral("Not a regular file"));
        // A file the user may not write is not replaced behind its back,
        // though its folder would allow it.
        if (::faccessat(AT_FDCWD, m_target.constData(), W_OK, AT_EACCESS) != 0)
            ThrowCannotCreate(path, SystemText(errno));
    }

    QByteArray folder;
    SplitPath(m_target, folder, m_name);
    m_folder.fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder.fd < 0)
        ThrowCannotCreate(path, SystemText(errno));
    // An unnamed file gets its name through /proc; without it, a named one.
    static const bool canName = ::access("/proc/self/fd", X_OK) == 0;
    m_fd = canName ? ::openat(m_folder.fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666) : -1;
    if (m_fd >= 0)
        return;
    const int unnamedError = canName ? errno : EOPNOTSUPP;
    if (unnamedError != EOPNOTSUPP && unnamedError != EISDIR && unnamedError != EINVAL && unnamedError != ENOENT) {
        ThrowCannotCreate(path, SystemText(unnamedError));
    }
    // No unnamed files here: a named one, removed on every way out.
    for (int tries = 0; tries < 100; ++tries) {
        const QByteArray name = TemporaryName();
        Remember(m_folder.fd, name);
        m_fd = ::openat(m_folder.fd, name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_temporary = name;
            return;
        }
        const int error = errno;
        Forget(name);
        if (error != EEXIST)
            ThrowCannotCreate(path, SystemText(error));
    }
    ThrowCannotCreate(path, SystemText(EEXIST));
}

TAtomicFile::~TAtomicFile()
{
    if (!m_committed)
        RemoveNamed();
    if (m_fd >= 0)
        ::close(m_fd);
}

void TAtomicFile::RemoveNamed()
{
    if (m_temporary.isEmpty())
        return;
    ::unlinkat(m_folder.fd, m_temporary.constData(), 0);
    Forget(m_temporary);
    m_temporary.clear();
}

void TAtomicFile::Commit()
{
    TakeOver(m_target, m_fd);
    if (m_temporary.isEmpty()) {
        // The unnamed file gets its name by a link, which never replaces.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
        const auto link = [&](const QByteArray& name) {
            return ::linkat(AT_FDCWD, self.constData(), m_folder.fd, name.constData(), AT_SYMLINK_FOLLOW) == 0 ? 0
                                                                                                               : errno;
        };
        if (!m_replace) {
            const int error = link(m_name);
            if (error == EEXIST)
                throw TExistsError(m_path);
            if (error != 0)
                ThrowWriteFailed(error);
        } else {
            // Linked under a name of its own, then renamed over the old file.
            for (int tries = 0;; ++tries) {
                const QByteArray name = TemporaryName();
                Remember(m_folder.fd, name);
                const int error = link(name);
                if (error == 0) {
                    m_temporary = name;
                    break;
                }
                Forget(name);
                if (error != EEXIST || tries == 100)
                    ThrowWriteFailed(error);
            }
        }
    }
    if (!m_temporary.isEmpty()) {
        if (m_replace) {
            if (::renameat(m_folder.fd, m_temporary.constData(), m_folder.fd, m_name.constData()) != 0)
                ThrowWriteFailed();
        } else if (::renameat2(m_folder.fd, m_temporary.constData(), m_folder.fd, m_name.constData(),
                               RENAME_NOREPLACE) != 0) {
            int error = errno;
            if (error == EINVAL || error == ENOSYS) {
                // No such rename here: a link never replaces either.
                error =
                    ::linkat(m_folder.fd, m_temporary.constData(), m_folder.fd, m_name.constData(), 0) == 0 ? 0 : errno;
                if (error == 0)
                    ::unlinkat(m_folder.fd, m_temporary.constData(), 0);
            }
            if (error == EEXIST)
                throw TExistsError(m_path);
            if (error != 0)
                ThrowWriteFailed(error);
        }
        Forget(m_temporary);
        m_temporary.clear();
    }
    m_committed = true;
    // The new name is durable only once the folder is synced.
    int result;
    do
        result = ::fsync(m_folder.fd);
    while (result != 0 && errno == EINTR);
    // Some file systems cannot sync a folder at all: nothing was lost there.
    if (result != 0 && errno != EINVAL && errno != EOPNOTSUPP)
        ThrowWriteFailed();
}
