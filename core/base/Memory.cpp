// SPDX-License-Identifier: GPL-3.0-or-later
#include "Memory.h"

#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// From this size on a block is mapped on its own (never, with the plain
// allocator that sanitizer builds may ask for).
#ifdef SRTPAIR_PLAIN_ALLOCATOR
constexpr std::size_t kMappedFrom = ~std::size_t(0);
#else
constexpr std::size_t kMappedFrom = std::size_t(1) << 20;
#endif

std::size_t PageRounded(std::size_t bytes)
{
    static const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

// The hint covers the whole mapping: advising part of it would split it,
// and a split mapping can no longer be remapped as one.
void AdviseWholeMapping(void* block, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    ::madvise(block, PageRounded(bytes), MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

void* Map(std::size_t bytes)
{
    void* block = ::mmap(nullptr, PageRounded(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
    AdviseWholeMapping(block, bytes);
    return block;
}

}  // namespace

void* ResizeBlock(void* block, std::size_t oldBytes, std::size_t newBytes)
{
    if (newBytes == 0) {
        FreeBlock(block, oldBytes);
        return nullptr;
    }
    const bool oldMapped = block && oldBytes >= kMappedFrom;
    const bool newMapped = newBytes >= kMappedFrom;
    if (!oldMapped && !newMapped) {
        void* resized = std::realloc(block, newBytes);
        if (!resized)
            throw std::bad_alloc();
        return resized;
    }
    if (oldMapped && newMapped) {
        void* resized = ::mremap(block, PageRounded(oldBytes), PageRounded(newBytes), MREMAP_MAYMOVE);
        if (resized == MAP_FAILED)
            throw std::bad_alloc();
        AdviseWholeMapping(resized, newBytes);
        return resized;
    }
    // Crossing the line between the two kinds: copy what is kept.
    void* resized = newMapped ? Map(newBytes) : std::malloc(newBytes);
    if (!resized)
        throw std::bad_alloc();
    if (block)
        std::memcpy(resized, block, std::min(oldBytes, newBytes));
    FreeBlock(block, oldBytes);
    return resized;
}

void FreeBlock(void* block, std::size_t bytes)
{
    if (!block)
        return;
    if (bytes >= kMappedFrom)
        ::munmap(block, PageRounded(bytes));
    else
        std::free(block);
}
