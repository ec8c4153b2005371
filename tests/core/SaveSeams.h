// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Included by one file of a test program: it defines the system calls it seams.

#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <functional>

// Seams: the system calls of a save, each with something that
// may happen just before it, as another program or a file system would make
// it happen.
namespace {
bool g_noUnnamedFiles = false;         // a file system without O_TMPFILE
std::function<void()> g_beforeLink;    // runs once before the next link or rename
std::function<void()> g_beforeRename;  // runs once before the next rename that may replace

template <class TFunction>
TFunction System(const char* name)
{
    return reinterpret_cast<TFunction>(::dlsym(RTLD_NEXT, name));
}

void RunOnce(std::function<void()>& action)
{
    if (action) {
        const std::function<void()> now = std::move(action);
        action = nullptr;
        now();
    }
}
}  // namespace

extern "C" int openat(int folder, const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | __O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = mode_t(va_arg(args, int));
        va_end(args);
    }
    if (g_noUnnamedFiles && (flags & __O_TMPFILE) == __O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    static const auto system = System<int (*)(int, const char*, int, ...)>("openat");
    return system(folder, path, flags, mode);
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    RunOnce(g_beforeLink);
    static const auto system = System<int (*)(int, const char*, int, const char*, int)>("linkat");
    return system(fromFolder, from, toFolder, to, flags);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags)
{
    RunOnce(g_beforeLink);
    static const auto system = System<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    return system(fromFolder, from, toFolder, to, flags);
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    RunOnce(g_beforeRename);
    RunOnce(g_beforeLink);
    static const auto system = System<int (*)(int, const char*, int, const char*)>("renameat");
    return system(fromFolder, from, toFolder, to);
}
