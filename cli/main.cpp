// SPDX-License-Identifier: GPL-3.0-or-later
// srtpair-cli: the merge, renumber and join commands of the window, from a shell.

#include "AtomicFile.h"
#include "Commands.h"
#include "Failures.h"
#include "Options.h"
#include "SignalCleanup.h"
#include "FileName.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <cstdio>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The standard streams that were closed when the program started.
bool g_closed[3] = {};

// The merge a merge or cards command runs, else none.
const TMergeRequest* MergeOf(const TCommandLine& line)
{
    return line.kind == TCommandLine::TKind::Merge ? &line.merge
        : line.kind == TCommandLine::TKind::Cards  ? &line.cards.merge
                                                   : nullptr;
}

// A closed stream that the command would read or write: /dev/null stands
// in its place, which would pass for an empty input or a written output.
int ClosedStream(const TCommandLine& line)
{
    const TMergeRequest* merge = MergeOf(line);
    const bool reads = merge ? merge->inputs[0].path == kStandardStream || merge->inputs[1].path == kStandardStream
                             : line.repair.input.path == kStandardStream;
    const bool writes = (merge ? merge->out : line.repair.out) == kStandardStream;
    if (reads && g_closed[STDIN_FILENO]) {
        PrintErr(QStringLiteral("srtpair-cli: standard input is closed"));
        return kExitFailure;
    }
    if (writes && g_closed[STDOUT_FILENO]) {
        PrintErr(QStringLiteral("srtpair-cli: standard output is closed"));
        return kExitFailure;
    }
    return 0;
}

int UsageError(const QString& problem, const QString& command)
{
    PrintErr(QStringLiteral("srtpair-cli: ") + problem);
    std::fputs(ShortUsage(command).toUtf8().constData(), stderr);
    return kExitUsage;
}

int Run(int argc, char* argv[])
{
    // One run reads, merges and writes tens of megabytes once: keep freed
    // memory for the next large buffer instead of giving it back and having
    // the kernel clear fresh pages again.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // Under a tight limit of address space the padding would make the first
    // growth of the heap fail, in an allocation of Qt's that is not checked.
    rlimit space{};
    if (::getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur == RLIM_INFINITY || space.rlim_cur > (rlim_t(1) << 30))
        mallopt(M_TOP_PAD, 64 << 20);

    // A save under way leaves no temporary file behind when the program is
    // told to stop.
    RemoveTemporaryFilesOnSignals();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("srtpair-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SRTPAIR_VERSION));

    // The arguments as the system gave them: a file name that is not UTF-8
    // must still name its file.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << DecodeFileName(QByteArrayView(argv[i]));
    const TCommandLine line = ParseCommandLine(arguments);
    switch (line.kind) {
    case TCommandLine::TKind::Usage: return UsageError(line.text, line.command);
    case TCommandLine::TKind::Help: PrintHelp(line.text); return 0;
    case TCommandLine::TKind::Version:
        QTextStream(stdout) << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion()
                            << Qt::endl;
        return 0;
    case TCommandLine::TKind::MergeDir: return RunMergeDir(line.mergeDir);
    case TCommandLine::TKind::Merge:
    case TCommandLine::TKind::Cards:
    case TCommandLine::TKind::Repair: break;
    }
    if (const int status = ClosedStream(line))
        return status;
    // A link whose target is missing counts: writing through it would
    // create a file the user did not name.
    const TMergeRequest* merge = MergeOf(line);
    const QString& out = merge ? merge->out : line.repair.out;
    if (out != kStandardStream && IsFolderPath(out)) {
        PrintErr(QStringLiteral("srtpair-cli: \"%1\" is a folder").arg(out));
        return kExitFailure;
    }
    if (!(merge ? merge->force : line.repair.force) && out != kStandardStream && PathExists(out)) {
        PrintErr(QStringLiteral("srtpair-cli: ") + ExistsText(TExistsError(out)));
        return kExitFailure;
    }
    if (line.kind == TCommandLine::TKind::Cards)
        return RunCards(line.cards);
    return merge ? RunMerge(line.merge) : RunRepair(line.repair);
}

}  // namespace

// Whatever runs out of memory, the program ends with a message and writes
// nothing: the file being written has no name until it is complete.
int main(int argc, char* argv[])
{
    // A closed standard stream would be the next file opened, one of Qt's or
    // ours: reading "-" would read it, or a message would go into it.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            g_closed[fd] = true;
            ::open("/dev/null", O_RDWR);
        }
    }
    try {
        const int status = Run(argc, argv);
        std::fflush(nullptr);
        std::_Exit(status);
    } catch (const std::bad_alloc&) {
        std::fputs("srtpair-cli: out of memory\n", stderr);
        return kExitFailure;
    }
}
