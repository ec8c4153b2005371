// SPDX-License-Identifier: GPL-3.0-or-later
#include "Clips.h"

#include "AnkiDeck.h"
#include "Errors.h"
#include "FileAccess.h"
#include "FileName.h"
#include "Threads.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs ffmpeg as a child process to probe a video and to cut a sound and a still for each clip.
// The ffmpeg path that FindFfmpeg returns is handed to CheckVideo and CutClips, which both start
// it through Run and take any status but 0 as failure. CutClips spreads the clips over worker
// threads that share a counter, a failure flag and a mutex, so several children may run at once.
extern char** environ;

namespace {

// Runs the program with arguments, its output dropped; the exit status, and
// what it said on standard error (its first lines) in said.
int Run(const QString& program, const QStringList& arguments, QString& said)
{
    std::vector<QByteArray> encoded{EncodeFileName(program)};
    for (const QString& argument : arguments)
        encoded.push_back(EncodeFileName(argument));
    std::vector<char*> argv;
    for (QByteArray& argument : encoded)
        argv.push_back(argument.data());
    // The pointers lead into encoded, which must stay alive and unchanged until the spawn; the
    // null ends the list.
    argv.push_back(nullptr);
    int errors[2];
    // Close-on-exec keeps children started by other workers from inheriting the write end, which
    // would hold back the end of file that the read loop waits for.
    if (::pipe2(errors, O_CLOEXEC) != 0)
        throw TFileError(SystemText(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(errors[1]);
    QByteArray text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(errors[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        // Reading goes on to the end even when the text is full, as a child facing a full pipe
        // would block and never exit.
        if (text.size() < 4096)
            text.append(buffer, n);
    }
    ::close(errors[0]);
    if (spawned != 0) {
        said = SystemText(spawned);
        return -1;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    said = QString::fromUtf8(text).trimmed().section(u'\n', 0, 0);
    // A child ended by a signal has no exit status and gives -1, like one that could not be
    // started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

QString Seconds(qint64 ms)
{
    // The rest is padded to three digits: 83045 ms gives "83.045", not "83.45".
    return QStringLiteral("%1.%2").arg(ms / 1000).arg(ms % 1000, 3, 10, QChar(u'0'));
}

}  // namespace

QString FindFfmpeg()
{
    const QByteArray path = qgetenv("PATH");
    for (const QByteArray& folder : path.split(':')) {
        // An empty PATH entry stands for the current folder by convention; it is not searched
        // here.
        if (folder.isEmpty())
            continue;
        const QByteArray candidate = folder + "/ffmpeg";
        struct stat info {};
        if (::stat(candidate.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.constData(), X_OK) == 0)
            return DecodeFileName(candidate);
    }
    return {};
}

void CheckVideo(const QString& ffmpeg, const QString& video)
{
    QString said;
    // Decoding a tenth of a second into the null format tests the video without writing a file.
    if (Run(ffmpeg, {"-nostdin", "-v", "error", "-i", video, "-t", "0.1", "-f", "null", "-"}, said) != 0)
        throw TFileError(QStringLiteral("ffmpeg cannot read this video%1")
                             .arg(said.isEmpty() ? QString() : QStringLiteral(": ") + said));
}

void CutClips(const QString& ffmpeg, const QString& video, const std::vector<TClip>& clips,
              const std::function<void(size_t)>& progress)
{
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex told;
    size_t done = 0;
    QString failure;
    const int workers = int(std::min<size_t>(clips.size(), size_t(HardwareThreads())));
    RunTasks(workers, [&](int) {
        // The atomic counter gives each clip to one worker; once failed is set, no further clip is
        // begun.
        for (size_t k = next++; k < clips.size() && !failed; k = next++) {
            const TClip& clip = clips[k];
            QString said;
            // Seeking before the input is exact when the sound is encoded anew.
            bool ok = Run(ffmpeg,
                          {"-nostdin", "-v", "error", "-y", "-ss", Seconds(clip.start), "-i", video, "-t",
                           Seconds(clip.end - clip.start), "-vn", "-c:a", "libmp3lame", "-q:a", "5", clip.sound},
                          said) == 0;
            // After a failed sound the still is skipped, so said keeps the sound's error.
            ok = ok &&
                Run(ffmpeg,
                    {"-nostdin", "-v", "error", "-y", "-ss", Seconds(clip.still), "-i", video, "-frames:v", "1", "-q:v",
                     "4", clip.picture},
                    said) == 0;
            // The lock covers failure, done and the call to progress, so progress never runs on
            // two workers at once.
            const std::lock_guard lock(told);
            if (!ok && !failed.exchange(true))
                failure = QStringLiteral("ffmpeg could not cut the card at %1%2")
                              .arg(CardTime(clip.start), said.isEmpty() ? QString() : QStringLiteral(": ") + said);
            progress(++done);
        }
    });
    if (failed)
        throw TFileError(failure);
}
