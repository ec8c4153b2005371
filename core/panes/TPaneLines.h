// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Memory.h"
#include "TLineStore.h"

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
// The stores are a TLineStore, whose header states their rules.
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
        const qsizetype size = part.size();
        TLine place;
        if (&source != this && size > 0 && GapLength() == 0 && Fits(size) && m_store.BorrowRecent(part, place)) {
            const int count = Count();
            Append(place);
            return count;
        }
        return AddSharedFrom(source, part);
    }
    void Delete(int index);
    void Clear();
    // Clear, with the room for lines and characters kept for the next ones.
    void Empty();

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
    // Each list takes the other's lines and room; the capacities stay.
    void Exchange(TPaneLines& other);

    // Room for moreLines lines and moreChars characters of their own beyond
    // what the list holds, so that adding that much moves neither the list
    // nor its store: for a caller that fills lists of about the same size
    // one after another.
    void Prepare(int moreLines, qsizetype moreChars);

    // Characters held in the own store, dead ones included.
    qsizetype StoreSize() const { return m_store.Used(); }
    // Stores of other lists (or frozen ones of this list) read from (for tests).
    int SharedStores() const { return m_store.BorrowedCount(); }

private:
    using TLine = TLinePlace;
    static constexpr qsizetype kMostStored = TLineStore::kMostStored;
    static bool IsOwn(TLine line) { return TLineStore::IsOwn(line); }
    const char16_t* CharsAt(std::uint32_t offset) const { return m_store.CharsAt(offset); }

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
        m_store.AddLive(line);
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

    // The places, for the store to move with its characters.
    TPlaceRuns Places()
    {
        return {m_lines.Data(), size_t(m_gapStart), m_lines.Data() + m_gapEnd,
                size_t(m_lines.Size()) - size_t(m_gapEnd)};
    }
    // Writes the pieces one after another at the own store's end.
    TLine Store(std::initializer_list<QStringView> pieces) { return Store(pieces.begin(), pieces.size()); }
    TLine Store(const QStringView* pieces, size_t count) { return m_store.Store(pieces, count, Places()); }

    TBlockArray<TLine> m_lines;  // places before the gap, the gap, places after it
    qsizetype m_gapStart = 0;
    qsizetype m_gapEnd = 0;
    qsizetype m_charsInLines = 0;
    qsizetype m_capacity;
    bool m_endsWithLineBreak = true;
    quint64 m_revision = 0;

    TLineStore m_store;
};
