// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Memory.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

// The content of one pane as a list of lines plus the flag EndsWithLineBreak.
//
// The characters of the lines live in blocks (stores) and each line is a
// place in one, so loading a file makes no allocation per line: the decoded
// text becomes the list's own store and its lines are found in place. A
// changed line is written over its old place when it fits, else at the own
// store's end; the store is compacted when more of it is dead than alive.
//
// Another list may take lines over without copying them (AddShared): it then
// holds the store they lie in, and a store held by several lists is frozen:
// none of them writes into it again, a list that must write starts a new own
// store and keeps reading its older lines from the frozen one.
//
// The stores are handled in TPaneStore.cpp, whose head states their rules.
//
// The places sit in a gap buffer: the passes delete and insert at an index
// that only moves forward, so keeping the gap at the last edit makes every
// pass linear. Count and Get are O(1); a running length serves the capacity
// test.
class TPaneLines {
public:
    static constexpr qsizetype kDefaultCapacity = 10'000'000;
    // For lines bound for a file rather than a pane, which has no such limit.
    static constexpr qsizetype kUnlimited = qsizetype(1) << 40;

    explicit TPaneLines(qsizetype capacity = kDefaultCapacity);
    ~TPaneLines();
    TPaneLines(const TPaneLines& other);
    TPaneLines& operator=(const TPaneLines& other);

    int Count() const { return int(qsizetype(m_lines.Size()) - GapLength()); }
    bool EndsWithLineBreak() const { return m_endsWithLineBreak; }

    // The whole line; empty for an index that does not exist. The view is
    // good until this list next changes, Delete excepted: a deleted line's
    // characters stay where they are until text is next written or cleared.
    QStringView Get(int index) const
    {
        if (index < 0 || index >= Count())
            return {};
        const TLine line = At(index);
        return QStringView(CharsAt(line.offset), qsizetype(line.length));
    }

    // The text arguments may be views of this list's own lines.
    void Put(int index, QStringView s);
    void Insert(int index, QStringView s);
    int Add(QStringView s);
    // Add of one line made of the pieces one after another.
    int AddJoined(std::initializer_list<QStringView> pieces);
    // Add of part, a view of one of source's lines, sharing its characters
    // with source instead of copying them; the same result as Add(part).
    int AddShared(const TPaneLines& source, QStringView part)
    {
        // Most such lines lie in one of the last stores borrowed: appended
        // here without a call (the merge adds a million of them).
        const qsizetype size = part.size();
        if (&source != this && size > 0 && GapLength() == 0 && Fits(size)) {
            const char16_t* const at = part.utf16();
            const size_t borrowed = m_borrowed.size();
            for (size_t k = borrowed; k > 0 && k + 2 > borrowed; --k) {
                const TBorrowed& store = m_borrowed[k - 1];
                if (at >= store.chars && at + size <= store.chars + store.size) {
                    const int count = Count();
                    Append(TLine{kBorrowed + store.base + std::uint32_t(at - store.chars), std::uint32_t(size)});
                    return count;
                }
            }
        }
        return AddSharedFrom(source, part);
    }
    void Delete(int index);
    void Clear();

    // Line index becomes its characters [keepFrom, keepFrom + keepLength)
    // followed by the pieces; the result must be free of line breaks and NUL.
    // A line that keeps growing this way is extended where it stands, so a
    // long run of such changes costs linear time. Nothing for a missing index.
    void RewriteLine(int index, qsizetype keepFrom, qsizetype keepLength, std::initializer_list<QStringView> pieces);

    // Splits at CR LF, lone CR and lone LF; afterwards EndsWithLineBreak is true.
    void SetText(QStringView text);

    // The line rule for text typed into a pane: a last piece that is not
    // empty stays the last line and clears EndsWithLineBreak.
    void SetUserText(QStringView text);

    // For a loader that decodes straight into the list: clears it and gives
    // room for units characters, to be filled and handed to EndFill with the
    // number written. EndFill splits them as SetText does, or with the line
    // rule of SetUserText when userRule is set.
    char16_t* BeginFill(qsizetype units);
    // More room during a fill, the characters written kept; the store may move.
    char16_t* GrowFill(qsizetype units);
    void EndFill(qsizetype written, bool userRule = false);

    // The pane's text with LF between lines (and after the last one when
    // EndsWithLineBreak is true).
    QString Text() const;

    // Characters of the pane's text, each line break counting one.
    qsizetype TextLength() const
    {
        const qsizetype count = Count();
        return count == 0 ? 0 : m_charsInLines + count - (m_endsWithLineBreak ? 0 : 1);
    }
    qsizetype Capacity() const { return m_capacity; }

    // Grows with every change, so a view can tell whether it shows the
    // current lines without comparing them.
    quint64 Revision() const { return m_revision; }

    // Takes over the lines and flag of other, which is left empty; the
    // capacities stay with their lists. Lets a caller build the new content
    // aside and touch this pane only once the content is complete.
    void TakeLines(TPaneLines& other);

    // Room for moreLines lines and moreChars characters of their own beyond
    // what the list holds, so that adding that much moves neither the list
    // nor its store: for a caller that fills lists of about the same size
    // one after another.
    void Prepare(int moreLines, qsizetype moreChars);

    // Characters held in the own store, dead ones included.
    qsizetype StoreSize() const { return m_used; }
    // Stores of other lists (or frozen ones of this list) read from (for tests).
    int SharedStores() const { return int(m_borrowed.size()); }

private:
    // A line's place: an offset below kBorrowed is in the own store, one
    // from kBorrowed on in a borrowed store.
    struct TLine {
        std::uint32_t offset;
        std::uint32_t length;
    };
    static constexpr std::uint32_t kBorrowed = std::uint32_t(1) << 31;
    // Own places are below the borrowed ones, so the own store holds at most this many characters.
    static constexpr qsizetype kMostStored = (qsizetype(1) << 31) - 1;
    static void CopyChars(char16_t* to, QStringView from)
    {
        if (!from.isEmpty())
            std::memmove(to, from.utf16(), size_t(from.size()) * sizeof(char16_t));
    }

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

    static bool IsOwn(TLine line) { return line.offset < kBorrowed; }
    const char16_t* CharsAt(std::uint32_t offset) const
    {
        return offset < kBorrowed ? m_chars + offset : BorrowedChars(offset);
    }
    const char16_t* BorrowedChars(std::uint32_t offset) const;

    qsizetype GapLength() const { return m_gapEnd - m_gapStart; }
    TLine& At(int index) { return index < m_gapStart ? m_lines[size_t(index)] : m_lines[size_t(index + GapLength())]; }
    const TLine& At(int index) const
    {
        return index < m_gapStart ? m_lines[size_t(index)] : m_lines[size_t(index + GapLength())];
    }
    int AddSharedFrom(const TPaneLines& source, QStringView part);
    // Appends the place with no gap open: the vector's own growth serves,
    // and the room it reserves is only touched as lines arrive.
    void Append(TLine line)
    {
        ++m_revision;
        m_charsInLines += line.length;
        if (IsOwn(line))
            m_ownLive += line.length;
        m_lines.PushBack(line);
        m_gapStart = m_gapEnd = qsizetype(m_lines.Size());
    }
    void MoveGapTo(qsizetype position);
    void InsertAt(int index, TLine line);
    void EraseAt(int index);
    void SetLine(int index, TLine line);
    // Whether a new line of length characters, with its line break, fits.
    bool Fits(qsizetype length) const { return TextLength() + length + 1 <= m_capacity; }
    void CheckCapacityFor(qsizetype length) const;
    void RestoreInvariantAfterPut(int index);
    // Room for this many lines, so that appending them does not move the list.
    void Reserve(int lines);
    void SplitStored(bool userRule);
    void SplitInto(QStringView text, bool userRule);

    // Writes the pieces one after another at the own store's end.
    TLine Store(std::initializer_list<QStringView> pieces) { return Store(pieces.begin(), pieces.size()); }
    TLine Store(const QStringView* pieces, size_t count);
    // Room for more characters at the store's end; may move the store.
    void MakeRoom(qsizetype more);
    static std::shared_ptr<TBlock> NewBlock(qsizetype room);
    void Compact(qsizetype newRoom);
    void Reallocate(qsizetype newRoom);
    bool InStore(QStringView s) const { return !s.isEmpty() && s.utf16() >= m_chars && s.utf16() < m_chars + Room(); }
    // Characters allocated in the own store.
    qsizetype Room() const { return m_block ? m_block->room : 0; }
    // Whether s lies in any store this list reads from.
    bool Holds(QStringView s) const;
    // Whether another list holds the own store, which is then frozen.
    bool OwnShared() const { return m_block && m_block.use_count() > 1; }
    // Turns a frozen own store into a borrowed one and starts a new own store.
    void LeaveFrozenStore();
    // The place of [offset, offset + length) of block (size characters of
    // it in use), borrowed by this list; false when no room for places is left.
    // The holder is a shared_ptr to a TBlock, const or not: taken as it is,
    // so that finding a store already borrowed costs no count up and down.
    template <class THolder>
    bool Borrow(const THolder& block, const char16_t* chars, std::uint32_t size, std::uint32_t offset,
                std::uint32_t length, TLine& place);
    void ReleaseStore();

    TBlockArray<TLine> m_lines;  // places before the gap, the gap, places after it
    qsizetype m_gapStart = 0;
    qsizetype m_gapEnd = 0;
    qsizetype m_charsInLines = 0;
    qsizetype m_capacity;
    bool m_endsWithLineBreak = true;
    quint64 m_revision = 0;

    std::shared_ptr<TBlock> m_block;  // the own store
    char16_t* m_chars = nullptr;      // its characters, kept at hand for Get
    qsizetype m_used = 0;             // characters written, dead ones included
    qsizetype m_ownLive = 0;          // characters of lines in the own store
    std::vector<TBorrowed> m_borrowed;
    std::uint32_t m_borrowedEnd = 0;
};
