// SPDX-License-Identifier: GPL-3.0-or-later
// The character stores of a TPaneLines, beside its list of places.
//
// Rules:
// - A line's place is an offset and a length. An offset below kBorrowed
//   lies in the own store, one from kBorrowed on in a borrowed store:
//   [kBorrowed + base, kBorrowed + base + size) of an entry of m_borrowed.
// - The own store is written only at its end (m_used); a changed line goes
//   there when it does not fit where it was, and the store is compacted
//   once more of it is dead than alive (from kCompactFloor characters on).
// - Another list holding the own store (AddShared) freezes it: nothing
//   writes into it again. The next write first turns it into a borrowed
//   store of this list and starts a new own store (LeaveFrozenStore).
// - A borrowed store is held by a shared pointer: its characters live as
//   long as any list has a place in it, and never change.
#include "TPaneLines.h"

#include "Errors.h"
#include "Memory.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

namespace {

// Below this the store is never compacted: copying it would cost more than
// the memory it frees.
constexpr qsizetype kCompactFloor = 1 << 16;

}  // namespace

void TPaneLines::ReleaseStore()
{
    m_block.reset();
    m_chars = nullptr;
    m_used = 0;
    m_ownLive = 0;
    m_borrowed.clear();
    m_borrowedEnd = 0;
}

bool TPaneLines::Holds(QStringView s) const
{
    if (InStore(s))
        return true;
    for (const TBorrowed& borrowed : m_borrowed) {
        if (!s.isEmpty() && s.utf16() >= borrowed.chars && s.utf16() < borrowed.chars + borrowed.size)
            return true;
    }
    return false;
}

const char16_t* TPaneLines::BorrowedChars(std::uint32_t offset) const
{
    const std::uint32_t at = offset - kBorrowed;
    // Few stores are borrowed, in rising order of base.
    for (auto it = m_borrowed.rbegin(); it != m_borrowed.rend(); ++it) {
        if (at >= it->base)
            return it->chars + (at - it->base);
    }
    return nullptr;  // not reached: every borrowed place has its store
}

void TPaneLines::Reallocate(qsizetype newRoom)
{
    if (!m_block)
        m_block = std::make_shared<TBlock>();
    m_block->chars = static_cast<char16_t*>(
        ResizeBlock(m_block->chars, size_t(m_block->room) * sizeof(char16_t), size_t(newRoom) * sizeof(char16_t)));
    m_block->room = newRoom;
    m_chars = m_block->chars;
}

std::shared_ptr<TPaneLines::TBlock> TPaneLines::NewBlock(qsizetype room)
{
    auto block = std::make_shared<TBlock>();
    block->chars = static_cast<char16_t*>(ResizeBlock(nullptr, 0, size_t(room) * sizeof(char16_t)));
    block->room = room;
    return block;
}

void TPaneLines::Compact(qsizetype newRoom)
{
    std::shared_ptr<TBlock> fresh = NewBlock(newRoom);
    std::uint32_t used = 0;
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        TLine& line = At(i);
        if (!IsOwn(line))
            continue;
        std::memcpy(fresh->chars + used, m_chars + line.offset, size_t(line.length) * sizeof(char16_t));
        line.offset = used;
        used += line.length;
    }
    m_block = std::move(fresh);
    m_chars = m_block->chars;
    m_used = used;
}

void TPaneLines::MakeRoom(qsizetype more)
{
    if (Room() - m_used >= more)
        return;
    const qsizetype live = m_ownLive;
    const qsizetype dead = m_used - live;
    if (dead >= kCompactFloor && dead >= live) {
        if (live + more > kMostStored)
            throw TCapacityError();
        Compact(std::min(kMostStored, std::max<qsizetype>(64, 2 * (live + more))));
        return;
    }
    if (m_used + more > kMostStored)
        throw TCapacityError();
    Reallocate(std::min(kMostStored, std::max({qsizetype(64), m_used + more, Room() * 2})));
}

template <class THolder>
bool TPaneLines::Borrow(const THolder& block, const char16_t* chars, std::uint32_t size, std::uint32_t offset,
                        std::uint32_t length, TLine& place)
{
    for (auto it = m_borrowed.rbegin(); it != m_borrowed.rend(); ++it) {
        if (it->block == block && it->chars == chars && qsizetype(offset) + length <= it->size) {
            place = TLine{kBorrowed + it->base + offset, length};
            return true;
        }
    }
    if (qsizetype(m_borrowedEnd) + size > qsizetype(kBorrowed))
        return false;
    m_borrowed.push_back(TBorrowed{block, chars, m_borrowedEnd, size});
    place = TLine{kBorrowed + m_borrowedEnd + offset, length};
    m_borrowedEnd += size;
    return true;
}

void TPaneLines::LeaveFrozenStore()
{
    TLine whole{};
    const qsizetype used = m_used;
    if (used == 0 || !Borrow(m_block, m_chars, std::uint32_t(used), 0, std::uint32_t(used), whole)) {
        // No room for more borrowed places: the lines get a copy of their own.
        std::shared_ptr<TBlock> copy = NewBlock(std::max<qsizetype>(used, 64));
        if (used > 0)
            std::memcpy(copy->chars, m_chars, size_t(used) * sizeof(char16_t));
        m_block = std::move(copy);
        m_chars = m_block->chars;
        return;
    }
    const std::uint32_t base = whole.offset;  // where the store's first character now lies
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        TLine& line = At(i);
        if (IsOwn(line) && line.length > 0)
            line.offset += base;
    }
    m_block.reset();
    m_chars = nullptr;
    m_used = 0;
    m_ownLive = 0;
}

TPaneLines::TLine TPaneLines::Store(const QStringView* pieces, size_t count)
{
    qsizetype total = 0;
    for (size_t k = 0; k < count; ++k)
        total += pieces[k].size();
    if (total == 0)
        return TLine{0, 0};
    if (OwnShared())
        LeaveFrozenStore();  // the pieces stay good: a frozen store never changes

    QVarLengthArray<QString, 5> aside;
    QVarLengthArray<QStringView, 5> moved;
    if (Room() - m_used < total) {
        // The store is about to move: pieces that are views of it are copied first.
        moved.append(pieces, qsizetype(count));
        for (QStringView& piece : moved) {
            if (InStore(piece)) {
                aside.append(piece.toString());
                piece = aside.back();
            }
        }
        pieces = moved.data();
        MakeRoom(total);
    }
    const TLine line{std::uint32_t(m_used), std::uint32_t(total)};
    char16_t* o = m_chars + m_used;
    for (size_t k = 0; k < count; ++k) {
        CopyChars(o, pieces[k]);
        o += pieces[k].size();
    }
    m_used += total;
    return line;
}

int TPaneLines::AddSharedFrom(const TPaneLines& source, QStringView part)
{
    if (&source == this || part.isEmpty())
        return Add(part);
    CheckCapacityFor(part.size());
    const char16_t* const at = part.utf16();
    TLine place{};
    bool placed = false;
    if (source.m_chars && at >= source.m_chars && at + part.size() <= source.m_chars + source.m_used) {
        // Holding source's own store freezes it.
        placed = Borrow(source.m_block, source.m_chars, std::uint32_t(source.m_used),
                        std::uint32_t(at - source.m_chars), std::uint32_t(part.size()), place);
    } else {
        for (const TBorrowed& borrowed : source.m_borrowed) {
            if (at >= borrowed.chars && at + part.size() <= borrowed.chars + borrowed.size) {
                placed = Borrow(borrowed.block, borrowed.chars, borrowed.size, std::uint32_t(at - borrowed.chars),
                                std::uint32_t(part.size()), place);
                break;
            }
        }
    }
    if (!placed)
        return Add(part);  // not a view of source, or no room for more borrowed places
    const int count = Count();
    InsertAt(count, place);
    return count;
}
