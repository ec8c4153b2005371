// SPDX-License-Identifier: GPL-3.0-or-later
#include "SignalCleanup.h"

#include "AtomicFile.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The temporary files with a name that a signal must remove: few saves run
// at once, and the handler may only read what is set up before.
struct TPending {
    std::atomic<int> state{0};  // 0 free, 1 being filled, 2 to remove
    int folder = -1;
    char name[32] = {};
};
std::array<TPending, 16> g_pending;

void Remember(int folder, const QByteArray& name)
{
    for (TPending& slot : g_pending) {
        int expected = 0;
        if (slot.state.compare_exchange_strong(expected, 1)) {
            slot.folder = folder;
            std::memcpy(slot.name, name.constData(), size_t(std::min<qsizetype>(name.size(), 31)));
            slot.name[std::min<qsizetype>(name.size(), 31)] = '\0';
            slot.state = 2;
            return;
        }
    }
    // More saves at once than slots: the name is still short and plain.
}

void Forget(const QByteArray& name)
{
    for (TPending& slot : g_pending)
        if (slot.state == 2 && name == slot.name)
            slot.state = 0;
}

void RemoveAndReraise(int signal)
{
    for (TPending& slot : g_pending)
        if (slot.state == 2)
            ::unlinkat(slot.folder, slot.name, 0);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace

void RemoveTemporaryFilesOnSignals()
{
    WatchTemporaryFiles({Remember, Forget});
    // Every signal whose default action ends the process (SIGKILL and
    // SIGSTOP cannot be caught). The usual three always; the others unless
    // ignored (nohup, a parent that ignores SIGPIPE), and a fault only where
    // nothing else handles it (a sanitizer's report comes first).
    const int stops[] = {SIGINT, SIGTERM, SIGHUP};
    const int others[] = {SIGQUIT, SIGUSR1, SIGUSR2,   SIGPIPE, SIGALRM, SIGSTKFLT,
                          SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};
    const int faults[] = {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};
    struct sigaction action {};
    action.sa_handler = RemoveAndReraise;
    sigfillset(&action.sa_mask);  // one handler at a time
    const auto install = [&action](int signal, bool unlessIgnored, bool onlyDefault) {
        struct sigaction now {};
        if (::sigaction(signal, nullptr, &now) != 0)
            return;
        if ((unlessIgnored && now.sa_handler == SIG_IGN) || (onlyDefault && now.sa_handler != SIG_DFL))
            return;
        ::sigaction(signal, &action, nullptr);
    };
    for (const int signal : stops)
        install(signal, false, false);
    for (const int signal : others)
        install(signal, true, false);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        install(signal, true, false);
    for (const int signal : faults)
        install(signal, true, true);
}
