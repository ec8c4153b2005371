// SPDX-License-Identifier: GPL-3.0-or-later
#include "TLineStore.h"

#include "Errors.h"

#include <QString>
#include <QVarLengthArray>

#include <algorithm>
#include <utility>

namespace {

// Below this the store is never compacted: copying it would cost more than
// the memory it frees.
constexpr qsizetype kCompactFloor = 1 << 16;

}  // namespace

// Dead characters are copied along with live ones, so every offset means the same in the copy and
// its places need no change.
TLineStore::TLineStore(const TLineStore& other)
    : m_ownLive(other.m_ownLive), m_borrowed(other.m_borrowed), m_borrowedEnd(other.m_borrowedEnd)
{
    if (other.m_used > 0) {
        Reallocate(other.m_used);
        std::memcpy(m_chars, other.m_chars, size_t(other.m_used) * sizeof(char16_t));
        m_used = other.m_used;
    }
}

// Blocks change hands without copying, so offsets stay right only if the two lists swap their
// places as well, as TPaneLines::Exchange does.
void TLineStore::Swap(TLineStore& other) noexcept
{
    m_block.swap(other.m_block);
    std::swap(m_chars, other.m_chars);
    std::swap(m_used, other.m_used);
    std::swap(m_ownLive, other.m_ownLive);
    m_borrowed.swap(other.m_borrowed);
    std::swap(m_borrowedEnd, other.m_borrowedEnd);
}

void TLineStore::Release()
{
    m_block.reset();
    m_chars = nullptr;
    m_used = 0;
    m_ownLive = 0;
    m_borrowed.clear();
    m_borrowedEnd = 0;
}

void TLineStore::Empty()
{
    // A block that another holder shares must not be written again, so it is let go here instead
    // of being refilled from the start.
    if (!m_block || Frozen()) {
        Release();
        return;
    }
    m_used = 0;
    m_ownLive = 0;
    m_borrowed.clear();
    m_borrowedEnd = 0;
}

// Only the first character of s is tested, and an empty view is never held.
bool TLineStore::Holds(QStringView s) const
{
    if (InOwn(s))
        return true;
    for (const TBorrowed& borrowed : m_borrowed) {
        if (!s.isEmpty() && s.utf16() >= borrowed.chars && s.utf16() < borrowed.chars + borrowed.size)
            return true;
    }
    return false;
}

const char16_t* TLineStore::BorrowedChars(std::uint32_t offset) const
{
    // With bases 0 and 100, place 130 belongs to the second store, at its character 30: walking
    // back, the first base not above the place is the right one.
    const std::uint32_t at = offset - kBorrowed;
    // Few stores are borrowed, in rising order of base.
    for (auto it = m_borrowed.rbegin(); it != m_borrowed.rend(); ++it) {
        if (at >= it->base)
            return it->chars + (at - it->base);
    }
    return nullptr;  // not reached: every borrowed place has its store
}

// Places are offsets and survive the move, but views and raw pointers into the old block do not;
// m_chars has to be read anew.
void TLineStore::Reallocate(qsizetype newRoom)
{
    if (!m_block)
        m_block = std::make_shared<TBlock>();
    m_block->chars = static_cast<char16_t*>(
        ResizeBlock(m_block->chars, size_t(m_block->room) * sizeof(char16_t), size_t(newRoom) * sizeof(char16_t)));
    m_block->room = newRoom;
    m_chars = m_block->chars;
}

std::shared_ptr<TLineStore::TBlock> TLineStore::NewBlock(qsizetype room)
{
    auto block = std::make_shared<TBlock>();
    block->chars = static_cast<char16_t*>(ResizeBlock(nullptr, 0, size_t(room) * sizeof(char16_t)));
    block->room = room;
    return block;
}

// Live lines are packed in list order and their places rewritten as they go. m_ownLive stays as it
// is, since only dead characters are dropped.
void TLineStore::Compact(qsizetype newRoom, TPlaceRuns places)
{
    std::shared_ptr<TBlock> fresh = NewBlock(newRoom);
    std::uint32_t used = 0;
    places.ForEach([&](TLinePlace& place) {
        if (!IsOwn(place))
            return;
        std::memcpy(fresh->chars + used, m_chars + place.offset, size_t(place.length) * sizeof(char16_t));
        place.offset = used;
        used += place.length;
    });
    m_block = std::move(fresh);
    m_chars = m_block->chars;
    m_used = used;
}

void TLineStore::MakeRoom(qsizetype more, TPlaceRuns places)
{
    if (Room() - m_used >= more)
        return;
    const qsizetype live = m_ownLive;
    const qsizetype dead = m_used - live;
    // With 200000 used and 80000 live, 120000 are dead and the store is compacted; for 100 more
    // characters the new room is 160200. With 100000 used and 40000 live, the 60000 dead are below
    // the floor and the store just grows.
    if (dead >= kCompactFloor && dead >= live) {
        if (live + more > kMostStored)
            throw TCapacityError();
        Compact(std::min(kMostStored, std::max<qsizetype>(64, 2 * (live + more))), places);
        return;
    }
    if (m_used + more > kMostStored)
        throw TCapacityError();
    // At least doubling the room keeps the copying small per character when lines are added one by
    // one.
    Reallocate(std::min(kMostStored, std::max({qsizetype(64), m_used + more, Room() * 2})));
}

template <class THolder>
bool TLineStore::Borrow(const THolder& block, const char16_t* chars, std::uint32_t size, std::uint32_t offset,
                        std::uint32_t length, TLinePlace& place)
{
    for (auto it = m_borrowed.rbegin(); it != m_borrowed.rend(); ++it) {
        // An entry is used again only if its recorded size covers the whole range; otherwise the
        // block gets a further entry.
        if (it->block == block && it->chars == chars && qsizetype(offset) + length <= it->size) {
            place = TLinePlace{kBorrowed + it->base + offset, length};
            return true;
        }
    }
    // The bases and sizes together may reach kBorrowed but not pass it, so the highest borrowed
    // offset is 2^32 - 1 and still fits 32 bits.
    if (qsizetype(m_borrowedEnd) + size > qsizetype(kBorrowed))
        return false;
    m_borrowed.push_back(TBorrowed{block, chars, m_borrowedEnd, size});
    place = TLinePlace{kBorrowed + m_borrowedEnd + offset, length};
    m_borrowedEnd += size;
    return true;
}

void TLineStore::LeaveFrozen(TPlaceRuns places)
{
    TLinePlace whole{};
    const qsizetype used = m_used;
    // Borrowing from itself puts a second holder of the block into m_borrowed, which keeps the
    // characters alive after m_block is reset below.
    if (used == 0 || !Borrow(m_block, m_chars, std::uint32_t(used), 0, std::uint32_t(used), whole)) {
        // No room for more borrowed places: the lines get a copy of their own.
        std::shared_ptr<TBlock> copy = NewBlock(std::max<qsizetype>(used, 64));
        if (used > 0)
            std::memcpy(copy->chars, m_chars, size_t(used) * sizeof(char16_t));
        // The copy keeps each character at its old offset, so the places stay as they are.
        m_block = std::move(copy);
        m_chars = m_block->chars;
        return;
    }
    const std::uint32_t base = whole.offset;  // where the store's first character now lies
    places.ForEach([base](TLinePlace& place) {
        // If the block was borrowed at base 500, own offset 20 becomes kBorrowed + 520. Empty
        // places have no characters to follow and stay own.
        if (IsOwn(place) && place.length > 0)
            place.offset += base;
    });
    m_block.reset();
    m_chars = nullptr;
    m_used = 0;
    m_ownLive = 0;
}

TLinePlace TLineStore::Store(const QStringView* pieces, size_t count, TPlaceRuns places)
{
    qsizetype total = 0;
    for (size_t k = 0; k < count; ++k)
        total += pieces[k].size();
    if (total == 0)
        return TLinePlace{0, 0};
    // This has to come before the room test: it can leave the store without a block, and MakeRoom
    // then allocates one.
    if (Frozen())
        LeaveFrozen(places);  // the pieces stay good: a frozen store never changes

    // The views in moved point at the characters of these strings, so aside must last until
    // PutAtEnd is done. Growing it moves the string handles, not their characters.
    QVarLengthArray<QString, 5> aside;
    QVarLengthArray<QStringView, 5> moved;
    if (Room() - m_used < total) {
        // The store is about to move: pieces that are views of it are copied first.
        moved.append(pieces, qsizetype(count));
        for (QStringView& piece : moved) {
            if (InOwn(piece)) {
                aside.append(piece.toString());
                piece = aside.back();
            }
        }
        pieces = moved.data();
        // Compacting may rewrite the caller's places, so a place copied before this call can be
        // out of date afterwards.
        MakeRoom(total, places);
    }
    // The new characters are not yet counted as live; the caller does that with AddLive when it
    // puts the place into its list.
    return PutAtEnd(pieces, count, total);
}

bool TLineStore::BorrowFrom(const TLineStore& source, QStringView part, TLinePlace& place)
{
    const char16_t* const at = part.utf16();
    if (source.m_chars && at >= source.m_chars && at + part.size() <= source.m_chars + source.m_used) {
        // Holding source's own store freezes it.
        return Borrow(source.m_block, source.m_chars, std::uint32_t(source.m_used), std::uint32_t(at - source.m_chars),
                      std::uint32_t(part.size()), place);
    }
    // A part that source itself borrowed is taken from the block that holds it, so this list does
    // not depend on source staying alive.
    for (const TBorrowed& borrowed : source.m_borrowed) {
        if (at >= borrowed.chars && at + part.size() <= borrowed.chars + borrowed.size)
            return Borrow(borrowed.block, borrowed.chars, borrowed.size, std::uint32_t(at - borrowed.chars),
                          std::uint32_t(part.size()), place);
    }
    return false;
}
