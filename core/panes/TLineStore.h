// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Memory.h"

#include <QStringView>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// Copies from to to; the two may overlap.
inline void CopyChars(char16_t* to, QStringView from)
{
    if (!from.isEmpty())
        std::memmove(to, from.utf16(), size_t(from.size()) * sizeof(char16_t));
}

// Where a line's characters lie in a TLineStore.
struct TLinePlace {
    std::uint32_t offset;
    std::uint32_t length;
};

// The places of a list, as two runs (the two sides of a gap buffer), for
// the store to move when it moves their characters.
struct TPlaceRuns {
    TLinePlace* first;
    size_t firstCount;
    TLinePlace* second;
    size_t secondCount;

    template <class TUse>
    void ForEach(TUse&& use) const
    {
        for (size_t k = 0; k < firstCount; ++k)
            use(first[k]);
        for (size_t k = 0; k < secondCount; ++k)
            use(second[k]);
    }
};

// The characters of a list of lines: its own store, and the stores of
// other lists (or its own former ones) it reads from.
//
// Rules:
// - An offset below kBorrowed lies in the own store; one from kBorrowed on
//   in a borrowed store, [kBorrowed + base, kBorrowed + base + size) of an
//   entry of the borrowed list, whose bases rise.
// - The own store is written only at its end (Used()); a list writes a
//   changed line over its old place only where it fits and the store is not
//   frozen. The store is compacted once more of it is dead than alive (from
//   kCompactFloor characters on); the list tells the store the characters
//   of every own place it adds or drops (AddLive, DropLive), so it knows.
// - Another list that borrows the own store (BorrowFrom) freezes it:
//   nothing writes into it again. The next write first turns it into a
//   borrowed store of this list and starts a new own store (LeaveFrozen).
// - A borrowed store is held by a shared pointer: its characters live as
//   long as any list has a place in it, and never change.
// - Functions that may move characters take the list's places, to set them
//   where the characters went.
class TLineStore {
public:
    static constexpr std::uint32_t kBorrowed = std::uint32_t(1) << 31;
    // Own places are below the borrowed ones, so the own store holds at most this many characters.
    static constexpr qsizetype kMostStored = (qsizetype(1) << 31) - 1;

    TLineStore() = default;
    // The own characters are copied, the borrowed stores shared.
    TLineStore(const TLineStore& other);
    TLineStore& operator=(const TLineStore&) = delete;
    void Swap(TLineStore& other) noexcept;
    void Release();
    // No characters, the own store's room kept where no other list holds it.
    void Empty();

    static bool IsOwn(TLinePlace place) { return place.offset < kBorrowed; }
    const char16_t* CharsAt(std::uint32_t offset) const
    {
        return offset < kBorrowed ? m_chars + offset : BorrowedChars(offset);
    }

    // The own store: its characters, how many are written (dead ones
    // included) and how many it has room for.
    char16_t* Own() const { return m_chars; }
    qsizetype Used() const { return m_used; }
    void SetUsed(qsizetype used) { m_used = used; }
    qsizetype Room() const { return m_block ? m_block->room : 0; }
    // Whether another list holds the own store, which is then frozen.
    bool Frozen() const { return m_block && m_block.use_count() > 1; }
    bool InOwn(QStringView s) const { return !s.isEmpty() && s.utf16() >= m_chars && s.utf16() < m_chars + Room(); }
    // Whether s lies in any store this one reads from.
    bool Holds(QStringView s) const;

    void AddLive(TLinePlace place)
    {
        if (IsOwn(place))
            m_ownLive += place.length;
    }
    void DropLive(TLinePlace place)
    {
        if (IsOwn(place))
            m_ownLive -= place.length;
    }

    // The own store with room for newRoom characters, those written kept;
    // it may move.
    void Reallocate(qsizetype newRoom);
    // Room for more characters at the own store's end, compacting it first
    // where more of it is dead than alive. Throws TCapacityError past kMostStored.
    void MakeRoom(qsizetype more, TPlaceRuns places);
    // Writes the pieces one after another at the own store's end; their
    // place. Pieces may be views of this store.
    TLinePlace Store(const QStringView* pieces, size_t count, TPlaceRuns places);
    // The same where the store has room and is not frozen, so that nothing
    // moves: inline, without the places, as lists add lines by the million.
    // False, with nothing written, where it cannot.
    bool StoreInRoom(const QStringView* pieces, size_t count, qsizetype total, TLinePlace& place)
    {
        if (total <= 0 || !m_block || Room() - m_used < total || Frozen())
            return false;
        place = PutAtEnd(pieces, count, total);
        return true;
    }
    // Turns a frozen own store into a borrowed one and starts a new own store.
    void LeaveFrozen(TPlaceRuns places);

    // The place of part, a view of a line of source, borrowed from source's
    // stores; false when part lies in none of them or no room for more
    // borrowed places is left.
    bool BorrowFrom(const TLineStore& source, QStringView part, TLinePlace& place);
    // The same from one of the last stores borrowed alone, without a call:
    // the merge adds a million such lines.
    bool BorrowRecent(QStringView part, TLinePlace& place) const
    {
        const char16_t* const at = part.utf16();
        const qsizetype size = part.size();
        const size_t borrowed = m_borrowed.size();
        for (size_t k = borrowed; k > 0 && k + 2 > borrowed; --k) {
            const TBorrowed& store = m_borrowed[k - 1];
            if (at >= store.chars && at + size <= store.chars + store.size) {
                place = TLinePlace{kBorrowed + store.base + std::uint32_t(at - store.chars), std::uint32_t(size)};
                return true;
            }
        }
        return false;
    }
    int BorrowedCount() const { return int(m_borrowed.size()); }

private:
    struct TBlock {
        ~TBlock() { FreeBlock(chars, size_t(room) * sizeof(char16_t)); }
        char16_t* chars = nullptr;
        qsizetype room = 0;
    };
    // A store of another list, or a frozen one of this list, at offsets
    // [kBorrowed + base, kBorrowed + base + size).
    struct TBorrowed {
        std::shared_ptr<const TBlock> block;
        const char16_t* chars;
        std::uint32_t base;
        std::uint32_t size;
    };

    const char16_t* BorrowedChars(std::uint32_t offset) const;
    // The pieces, total characters in all, written at the own store's end,
    // which has room for them; their place.
    TLinePlace PutAtEnd(const QStringView* pieces, size_t count, qsizetype total)
    {
        const TLinePlace place{std::uint32_t(m_used), std::uint32_t(total)};
        char16_t* at = m_chars + m_used;
        for (size_t k = 0; k < count; ++k) {
            CopyChars(at, pieces[k]);
            at += pieces[k].size();
        }
        m_used += total;
        return place;
    }
    static std::shared_ptr<TBlock> NewBlock(qsizetype room);
    void Compact(qsizetype newRoom, TPlaceRuns places);
    // The place of [offset, offset + length) of block (size characters of
    // it in use), borrowed by this store; false when no room for places is
    // left. The holder is a shared_ptr to a TBlock, const or not: taken as
    // it is, so that finding a store already borrowed costs no count up and down.
    template <class THolder>
    bool Borrow(const THolder& block, const char16_t* chars, std::uint32_t size, std::uint32_t offset,
                std::uint32_t length, TLinePlace& place);

    std::shared_ptr<TBlock> m_block;  // the own store
    char16_t* m_chars = nullptr;      // its characters, kept at hand for CharsAt
    qsizetype m_used = 0;             // characters written, dead ones included
    qsizetype m_ownLive = 0;          // characters of places in the own store
    std::vector<TBorrowed> m_borrowed;
    std::uint32_t m_borrowedEnd = 0;
};
