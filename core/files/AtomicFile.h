// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Errors.h"
#include "FileAccess.h"

#include <QByteArray>
#include <QString>

// The output exists and may not be replaced. The caller, which knows how
// the user allows it, tells it in its own words.
class TExistsError : public TFileError {
public:
    explicit TExistsError(const QString& path) : TFileError(QStringLiteral("\"%1\" exists").arg(path)), m_path(path) {}
    const QString& Path() const { return m_path; }

private:
    QString m_path;
};

// A file written beside its target and put in its place only once complete,
// so that a save that fails, or is stopped, leaves the old file as it was.
//
// The new file has no name until it is complete (O_TMPFILE), or, where the
// file system has no such files, a short one of its own in the target's
// folder, which a program may remove when a signal ends it (see
// WatchTemporaryFiles). A link to a file is followed: the file it
// points to is replaced and the link stays. The replacement gets the old
// file's mode, owner and group (where the process may set them) and its
// extended attributes, ACLs included (where it can).
class TAtomicFile {
public:
    // Without replace, an existing target (a dangling link included) is
    // refused with TExistsError, at once and again at the last step, which
    // never replaces. A target that is not a regular file is refused
    // before anything is written. Throws TFileError.
    TAtomicFile(const QString& path, bool replace);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    int Fd() const { return m_fd; }

    // Puts the file, whose data the caller has synced, in the target's
    // place and syncs the folder, so that a power cut cannot bring the old
    // file back. Throws TFileError.
    void Commit();

private:
    void RemoveNamed();

    QString m_path;          // as the user gave it, for messages
    QByteArray m_target;     // the file replaced: the path, or where its links lead
    QByteArray m_name;       // the target's name in its folder
    QByteArray m_temporary;  // the temporary file's name in the folder, or none
    TFd m_folder{-1};        // the target's folder
    int m_fd = -1;
    bool m_replace;
    bool m_committed = false;
};

// Whether something stands at path: a file, a folder, or a link, even one
// whose target is missing.
bool PathExists(const QString& path);
// Whether the path leads to a folder (through links).
bool IsFolderPath(const QString& path);

// What a program that removes the named temporary files of saves under
// way (when a signal ends it) is told: made with the folder's descriptor
// and the name, gone with the name. The calls must not throw; none is made
// until a watch is set.
struct TTemporaryWatch {
    void (*made)(int folder, const QByteArray& name) = nullptr;
    void (*gone)(const QByteArray& name) = nullptr;
};
void WatchTemporaryFiles(TTemporaryWatch watch);
