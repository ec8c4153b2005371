// SPDX-License-Identifier: GPL-3.0-or-later
// merge-dir: the episodes of two folders paired and merged, on every core.
#include "Commands.h"

#include "Episodes.h"
#include "Errors.h"
#include "FileAccess.h"
#include "FileName.h"
#include "Failures.h"
#include "Messages.h"
#include "Threads.h"

#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <dirent.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

bool SameFolder(const QString& a, const QString& b)
{
    struct stat x {
    }, y{};
    return ::stat(EncodeFileName(a).constData(), &x) == 0 && ::stat(EncodeFileName(b).constData(), &y) == 0 &&
        x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

namespace {

// The subtitle files of a folder, by name; names are the bytes the folder holds.
QStringList SubtitleFiles(const QString& folder)
{
    const QByteArray path = EncodeFileName(folder);
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        throw TNamedError(folder, TFileError(SystemText(errno)));
    QStringList names;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = DecodeFileName(QByteArrayView(entry->d_name));
        if (!IsSubtitleFileName(name))
            continue;
        struct stat info {};
        if (::stat((path + '/' + entry->d_name).constData(), &info) == 0 && S_ISREG(info.st_mode))
            names << name;
    }
    ::closedir(dir);
    names.sort();
    return names;
}

// Makes the folder and those above it that are missing.
void MakeFolder(const QString& folder)
{
    const QByteArray path = EncodeFileName(folder);
    for (qsizetype at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/')
            continue;
        const QByteArray part = path.left(at);
        if (::mkdir(part.constData(), 0777) != 0 && errno != EEXIST)
            throw TNamedError(folder, TFileError(SystemText(errno)));
    }
    struct stat info {};
    if (::stat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw TNamedError(folder, TFileError(SystemText(ENOTDIR)));
}

// The cores this process may run on (taskset and container limits count).
int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return HardwareThreads();
}

struct TPair {
    QString first;     // in the first folder
    QString second;    // in the second
    QString output;    // in the output folder
    QStringList told;  // what became of it, without the program's name
    bool failed = false;
};

}  // namespace

int RunMergeDir(const TMergeDirRequest& request)
{
    std::vector<TPair> pairs;
    QStringList alone;
    const int status = Reported([&] {
        const TEpisodePairing pairing =
            PairEpisodes({SubtitleFiles(request.folders[0]), SubtitleFiles(request.folders[1])}, request.langs,
                         SameFolder(request.folders[0], request.folders[1]), request.folders);
        // The pairing names SRT files; another format takes its extension.
        const TOutputFormat format = request.merge.format;
        for (const TEpisodePair& pair : pairing.pairs)
            pairs.push_back({pair.first, pair.second,
                             format == TOutputFormat::Srt
                                 ? pair.output
                                 : pair.output.chopped(4) + QLatin1String(FormatOf(format).extensions.front()),
                             pair.failure.isEmpty() ? QStringList() : QStringList{pair.failure},
                             !pair.failure.isEmpty()});
        for (int f = 0; f < 2; ++f)
            for (const QString& name : pairing.alone[f])
                alone << request.folders[f] + u'/' + name;
        // Nothing to merge is no success: the folders or the tags are wrong.
        if (pairs.empty() && alone.isEmpty())
            throw TError(
                request.langs[0].isEmpty()
                    ? QStringLiteral("no episode found in both folders")
                    : QStringLiteral("no episode found in both folders: none tagged %1 in \"%2\" and %3 in \"%4\"")
                          .arg(request.langs[0], request.folders[0], request.langs[1], request.folders[1]));
        if (!pairs.empty())
            MakeFolder(request.out);
    });
    if (status != 0)
        return status;

    // One worker per core, each taking the next pair; merges write files of
    // their own, so nothing but the count is shared.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    std::atomic<size_t> next{0};
    std::mutex progress;
    size_t done = 0;
    const int workers = int(std::min<size_t>(pairs.size(), size_t(UsableCores())));
    RunTasks(workers, [&](int) {
        for (size_t k = next++; k < pairs.size(); k = next++) {
            TPair& pair = pairs[k];
            if (pair.failed)
                continue;  // told already why it cannot be merged
            TMergeRequest merge = request.merge;
            merge.inputs[0].path = request.folders[0] + u'/' + pair.first;
            merge.inputs[1].path = request.folders[1] + u'/' + pair.second;
            merge.out = request.out + u'/' + pair.output;
            QStringList notes;
            const QStringList failure = Failure([&] {
                if (!merge.force && PathExists(merge.out))
                    throw TExistsError(merge.out);
                // Several pairs at once: each runs on its worker's thread alone.
                TMergeTuning alone;
                alone.readAhead = alone.writeBehind = workers == 1;
                MergeCommand(merge, alone, notes);
            });
            pair.failed = !failure.isEmpty();
            pair.told = pair.failed ? failure : notes;
            const std::lock_guard lock(progress);
            ++done;
            if (terminal)
                QTextStream(stderr)
                    << QStringLiteral("\r[%1/%2] %3\x1b[K").arg(done).arg(pairs.size()).arg(Printable(pair.first))
                    << Qt::flush;
        }
    });
    if (terminal && !pairs.empty())
        QTextStream(stderr) << "\n";

    QTextStream out(stdout);
    bool allMerged = alone.isEmpty();
    for (const TPair& pair : pairs) {
        const QString names = QStringLiteral("%1 + %2").arg(pair.first, pair.second);
        if (pair.failed) {
            allMerged = false;
            out << Printable(QStringLiteral("failed: ") + names + QStringLiteral(": ") +
                             pair.told.join(QStringLiteral("; ")))
                << "\n";
        } else {
            QString line = QStringLiteral("merged: %1 -> %2/%3").arg(names, request.out, pair.output);
            if (!pair.told.isEmpty())
                line += QStringLiteral(" (") + pair.told.join(QStringLiteral("; ")) + u')';
            out << Printable(line) << "\n";
        }
    }
    for (const QString& file : alone)
        out << Printable(QStringLiteral("no partner: ") + file) << "\n";
    out.flush();
    return allMerged ? 0 : kExitFailure;
}
