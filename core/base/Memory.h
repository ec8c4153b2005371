// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

// Memory for buffers that grow by doubling. Large blocks come straight from
// the kernel, so growing one remaps its pages instead of copying them and
// the old pages are never touched twice; small ones come from malloc. Large
// blocks are offered huge pages.
// ResizeBlock keeps the first min(oldBytes, newBytes) bytes. Both throw
// std::bad_alloc when memory runs out.
void* ResizeBlock(void* block, std::size_t oldBytes, std::size_t newBytes);
void FreeBlock(void* block, std::size_t bytes);

// A growable array of a trivially copyable type in such a block.
template <class T>
class TBlockArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    TBlockArray() = default;
    TBlockArray(const TBlockArray& other) { *this = other; }
    TBlockArray& operator=(const TBlockArray& other)
    {
        if (this != &other) {
            Resize(0);
            Reserve(other.m_size);
            if (other.m_size > 0)
                std::memcpy(m_data, other.m_data, other.m_size * sizeof(T));
            m_size = other.m_size;
        }
        return *this;
    }
    ~TBlockArray() { FreeBlock(m_data, m_capacity * sizeof(T)); }

    void Swap(TBlockArray& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

    T* Data() { return m_data; }
    const T* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }
    std::size_t Capacity() const { return m_capacity; }
    T& operator[](std::size_t i) { return m_data[i]; }
    const T& operator[](std::size_t i) const { return m_data[i]; }

    // Room for n elements; the added room is not touched.
    void Reserve(std::size_t n)
    {
        if (n <= m_capacity)
            return;
        m_data = static_cast<T*>(ResizeBlock(m_data, m_capacity * sizeof(T), n * sizeof(T)));
        m_capacity = n;
    }
    // Sets the size; new elements are left as the memory holds them.
    void Resize(std::size_t n)
    {
        Reserve(n);
        m_size = n;
    }
    void PushBack(const T& value)
    {
        if (m_size == m_capacity)
            Reserve(std::max<std::size_t>(16, m_capacity * 2));
        m_data[m_size++] = value;
    }
    void Release()
    {
        FreeBlock(m_data, m_capacity * sizeof(T));
        m_data = nullptr;
        m_size = m_capacity = 0;
    }

private:
    T* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};
