// SPDX-License-Identifier: GPL-3.0-or-later
#include "TPaneLines.h"

#include "Errors.h"
#include "Memory.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

TPaneLines::TPaneLines(qsizetype capacity) : m_capacity(capacity)
{
}

TPaneLines::TPaneLines(const TPaneLines& other)
    : m_lines(other.m_lines), m_gapStart(other.m_gapStart), m_gapEnd(other.m_gapEnd),
      m_charsInLines(other.m_charsInLines), m_capacity(other.m_capacity),
      m_endsWithLineBreak(other.m_endsWithLineBreak), m_revision(other.m_revision), m_store(other.m_store)
{
}

TPaneLines& TPaneLines::operator=(const TPaneLines& other)
{
    if (&other != this) {
        TPaneLines copy(other);
        const qsizetype capacity = m_capacity;
        TakeLines(copy);
        m_capacity = copy.m_capacity;
        copy.m_capacity = capacity;
        m_revision = std::max(m_revision, other.m_revision) + 1;
    }
    return *this;
}

TPaneLines::~TPaneLines() = default;

void TPaneLines::MoveGapTo(qsizetype position)
{
    if (position < m_gapStart) {
        // Places [position, gapStart) move to the end of the gap.
        TLine* const lines = m_lines.Data();
        std::memmove(lines + m_gapEnd - (m_gapStart - position), lines + position,
                     size_t(m_gapStart - position) * sizeof(TLine));
        m_gapEnd -= m_gapStart - position;
        m_gapStart = position;
    } else if (position > m_gapStart) {
        const qsizetype shift = position - m_gapStart;
        TLine* const lines = m_lines.Data();
        std::memmove(lines + m_gapStart, lines + m_gapEnd, size_t(shift) * sizeof(TLine));
        m_gapStart += shift;
        m_gapEnd += shift;
    }
}

void TPaneLines::Reserve(int lines)
{
    if (GapLength() != 0 || size_t(lines) <= m_lines.Capacity())
        return;
    m_lines.Reserve(size_t(lines));
}

void TPaneLines::Prepare(int moreLines, qsizetype moreChars)
{
    Reserve(int(std::min<qsizetype>(qsizetype(Count()) + std::max(0, moreLines), std::numeric_limits<int>::max())));
    if (moreChars > 0 && !m_store.Frozen())
        m_store.MakeRoom(std::min(moreChars, kMostStored - m_store.Used()), Places());
}

void TPaneLines::InsertAt(int index, TLine line)
{
    if (GapLength() == 0 && index == Count()) {
        Append(line);
        return;
    }
    ++m_revision;
    if (GapLength() == 0) {
        // Grow geometrically and open the new gap right at the insertion point.
        const qsizetype count = Count();
        const qsizetype newSize = std::max<qsizetype>(4, count * 2);
        TBlockArray<TLine> grown;
        grown.Resize(size_t(newSize));
        std::memcpy(grown.Data(), m_lines.Data(), size_t(index) * sizeof(TLine));
        std::memcpy(grown.Data() + newSize - (count - index), m_lines.Data() + index,
                    size_t(count - index) * sizeof(TLine));
        m_lines.Swap(grown);
        m_gapStart = index;
        m_gapEnd = newSize - (count - index);
    } else {
        MoveGapTo(index);
    }
    m_charsInLines += line.length;
    m_store.AddLive(line);
    m_lines[size_t(m_gapStart++)] = line;
}

void TPaneLines::SetLine(int index, TLine line)
{
    TLine& old = At(index);
    m_charsInLines += qsizetype(line.length) - qsizetype(old.length);
    m_store.DropLive(old);
    m_store.AddLive(line);
    old = line;
}

void TPaneLines::EraseAt(int index)
{
    ++m_revision;
    MoveGapTo(index);
    const TLine gone = m_lines[size_t(m_gapEnd++)];
    m_charsInLines -= gone.length;
    m_store.DropLive(gone);
}

void TPaneLines::CheckCapacityFor(qsizetype length) const
{
    // Every Add or Insert brings the new line and one line break.
    if (!Fits(length))
        throw TCapacityError();
}

void TPaneLines::RestoreInvariantAfterPut(int index)
{
    // Without a final line break the last line is never empty: an emptied last
    // line turns into the final line break.
    if (!m_endsWithLineBreak && index == Count() - 1 && At(index).length == 0) {
        EraseAt(index);
        m_endsWithLineBreak = true;
    }
}

void TPaneLines::Put(int index, QStringView s)
{
    const int count = Count();
    if (index >= 0 && index < count) {
        if (Get(index) == s)
            return;  // the same text: nothing changes, and a view need not be refreshed
        ++m_revision;
        const TLine old = At(index);
        if (IsOwn(old) && !m_store.Frozen() && s.size() <= qsizetype(old.length)) {
            // Written over the old text, which s may be part of.
            CopyChars(m_store.Own() + old.offset, s);
            SetLine(index, TLine{old.offset, std::uint32_t(s.size())});
        } else {
            const TLine stored = Store({s});
            SetLine(index, stored);  // the place as it stands after Store
        }
        RestoreInvariantAfterPut(index);
    } else if (index == count && m_endsWithLineBreak && !s.isEmpty()) {
        InsertAt(index, Store({s}));
        m_endsWithLineBreak = false;
    }
}

void TPaneLines::RewriteLine(int index, qsizetype keepFrom, qsizetype keepLength,
                             std::initializer_list<QStringView> pieces)
{
    if (index < 0 || index >= Count())
        return;
    const TLine old = At(index);
    keepFrom = std::clamp<qsizetype>(keepFrom, 0, old.length);
    keepLength = std::clamp<qsizetype>(keepLength, 0, old.length - keepFrom);
    qsizetype extra = 0;
    for (QStringView piece : pieces)
        extra += piece.size();
    const qsizetype newLength = keepLength + extra;
    ++m_revision;

    if (IsOwn(old) && !m_store.Frozen() && old.length > 0 && old.offset + old.length == m_store.Used() &&
        old.offset + newLength <= kMostStored) {
        // The last text in the store grows where it stands. Pieces that are
        // views of the store are copied aside when the store is to move or
        // when the new text would cover them.
        const bool grows = m_store.Room() - old.offset < newLength;
        QVarLengthArray<QStringView, 4> list(pieces.begin(), pieces.end());
        QVarLengthArray<QString, 4> aside;
        for (QStringView& piece : list) {
            if (m_store.InOwn(piece) && (grows || piece.utf16() + piece.size() > m_store.Own() + old.offset)) {
                aside.append(piece.toString());
                piece = aside.back();
            }
        }
        if (grows)
            m_store.Reallocate(std::min(kMostStored, std::max(old.offset + newLength, m_store.Room() * 2)));
        char16_t* o = m_store.Own() + old.offset;
        std::memmove(o, o + keepFrom, size_t(keepLength) * sizeof(char16_t));
        o += keepLength;
        for (QStringView piece : list) {
            CopyChars(o, piece);
            o += piece.size();
        }
        m_store.SetUsed(old.offset + newLength);
        SetLine(index, TLine{old.offset, std::uint32_t(newLength)});
    } else {
        QVarLengthArray<QStringView, 5> all;
        all.append(QStringView(CharsAt(old.offset) + keepFrom, keepLength));
        all.append(pieces.begin(), qsizetype(pieces.size()));
        const TLine stored = Store(all.data(), all.size());
        SetLine(index, stored);  // the place as it stands after Store
    }
    RestoreInvariantAfterPut(index);
}

void TPaneLines::Insert(int index, QStringView s)
{
    const int count = Count();
    if (index == count) {
        Add(s);
    } else if (index >= 0 && index < count) {
        CheckCapacityFor(s.size());
        InsertAt(index, Store({s}));
    }
}

int TPaneLines::Add(QStringView s)
{
    return AddJoined({s});
}

int TPaneLines::AddJoined(std::initializer_list<QStringView> pieces)
{
    const int count = Count();
    qsizetype total = 0;
    for (QStringView piece : pieces)
        total += piece.size();
    CheckCapacityFor(total);
    TLine place;
    if (!m_endsWithLineBreak && total == 0) {
        ++m_revision;
        m_endsWithLineBreak = true;
    } else if (GapLength() == 0 && total == 0) {
        Append(TLine{0, 0});  // an empty line takes no room: a merge adds one a block
    } else if (GapLength() == 0 && m_store.StoreInRoom(pieces.begin(), pieces.size(), total, place)) {
        Append(place);
    } else {
        InsertAt(count, Store(pieces));
    }
    return count;
}

int TPaneLines::AddSharedFrom(const TPaneLines& source, QStringView part)
{
    if (&source == this || part.isEmpty())
        return Add(part);
    CheckCapacityFor(part.size());
    TLine place{};
    if (!m_store.BorrowFrom(source.m_store, part, place))
        return Add(part);  // not a view of source, or no room for more borrowed places
    const int count = Count();
    InsertAt(count, place);
    return count;
}

void TPaneLines::Delete(int index)
{
    const int count = Count();
    if (index < 0 || index >= count)
        return;
    EraseAt(index);
    if (index == count - 1)
        m_endsWithLineBreak = true;
}

void TPaneLines::Clear()
{
    ++m_revision;
    m_lines.Release();
    m_gapStart = m_gapEnd = 0;
    m_charsInLines = 0;
    m_endsWithLineBreak = true;
    m_store.Release();
}

void TPaneLines::Empty()
{
    ++m_revision;
    m_lines.Resize(0);
    m_gapStart = m_gapEnd = 0;
    m_charsInLines = 0;
    m_endsWithLineBreak = true;
    m_store.Empty();
}

void TPaneLines::Exchange(TPaneLines& other)
{
    if (&other == this)
        return;
    m_lines.Swap(other.m_lines);
    std::swap(m_gapStart, other.m_gapStart);
    std::swap(m_gapEnd, other.m_gapEnd);
    std::swap(m_charsInLines, other.m_charsInLines);
    std::swap(m_endsWithLineBreak, other.m_endsWithLineBreak);
    m_store.Swap(other.m_store);
    ++m_revision;
    ++other.m_revision;
}

void TPaneLines::TakeLines(TPaneLines& other)
{
    if (&other == this)
        return;
    Clear();
    Exchange(other);  // other gets the cleared state
}

namespace {

// The index of the next CR or LF at or after from, or size.
qsizetype FindLineEnd(const char16_t* chars, qsizetype from, qsizetype size)
{
    qsizetype i = from;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi16('\r');
    const __m128i lf = _mm_set1_epi16('\n');
    for (; i + 8 <= size; i += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + i));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(block, cr), _mm_cmpeq_epi16(block, lf)));
        if (mask != 0)
            return i + __builtin_ctz(unsigned(mask)) / 2;
    }
#endif
    while (i < size && chars[i] != u'\r' && chars[i] != u'\n')
        ++i;
    return i;
}

// Past the line break at pos (CR LF, CR or LF; none at size): where the next line starts.
qsizetype PastLineBreak(const char16_t* chars, qsizetype pos, qsizetype size)
{
    if (pos < size && chars[pos] == u'\r')
        ++pos;
    if (pos < size && chars[pos] == u'\n')
        ++pos;
    return pos;
}

}  // namespace

char16_t* TPaneLines::BeginFill(qsizetype units)
{
    Clear();
    if (units > kMostStored)
        throw TCapacityError();
    m_store.Reallocate(std::max<qsizetype>(units, 64));
    return m_store.Own();
}

char16_t* TPaneLines::GrowFill(qsizetype units)
{
    if (units > kMostStored)
        throw TCapacityError();
    if (units > m_store.Room())
        m_store.Reallocate(units);
    return m_store.Own();
}

void TPaneLines::EndFill(qsizetype written, bool userRule)
{
    m_store.SetUsed(std::clamp<qsizetype>(written, 0, m_store.Room()));
    const qsizetype used = m_store.Used();
    // Much room left unwritten (a file of multi-byte characters) is given back.
    if (m_store.Room() - used > (1 << 20))
        m_store.Reallocate(std::max<qsizetype>(64, used + used / 16));
    SplitStored(userRule);
}

void TPaneLines::SplitStored(bool userRule)
{
    const qsizetype size = m_store.Used();
    if (size == 0)
        return;

    // Subtitle lines run to a few dozen characters; the list grows past this guess if need be.
    Reserve(int(std::min<qsizetype>(size / 24 + 16, std::numeric_limits<int>::max())));

    // Each line brings at most its characters and one break, so a text
    // that fits as a whole needs no test per line.
    const bool fits = Fits(size);
    const char16_t* const chars = m_store.Own();
    qsizetype pos = 0;
    while (pos < size) {
        const qsizetype stop = FindLineEnd(chars, pos, size);
        const TLine line{std::uint32_t(pos), std::uint32_t(stop - pos)};
        if (stop == size && userRule) {
            // The line rule: text after the last break is the last line, and
            // the pane then does not end with a break.
            if (TextLength() + line.length > m_capacity)
                throw TCapacityError();
            InsertAt(Count(), line);
            m_endsWithLineBreak = false;
            return;
        }
        if (!fits)
            CheckCapacityFor(line.length);
        InsertAt(Count(), line);
        pos = PastLineBreak(chars, stop, size);
    }
}

void TPaneLines::SplitInto(QStringView text, bool userRule)
{
    QString aside;
    if (m_store.Holds(text)) {
        aside = text.toString();
        text = aside;
    }
    if (text.isEmpty()) {
        Clear();
        return;
    }
    CopyChars(BeginFill(text.size()), text);
    EndFill(text.size(), userRule);
}

void TPaneLines::SetText(QStringView text)
{
    SplitInto(text, false);
}

void TPaneLines::SetUserText(QStringView text)
{
    SplitInto(text, true);
}

QString TPaneLines::Text() const
{
    QString text;
    text.reserve(TextLength());
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        text += Get(i);
        if (i + 1 < count || m_endsWithLineBreak)
            text += u'\n';
    }
    return text;
}
