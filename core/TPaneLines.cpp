#include "TPaneLines.h"

#include "Errors.h"
#include "Memory.h"

#include <algorithm>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
const QString kEmptyLine;
}

TPaneLines::TPaneLines(qsizetype capacity) : m_capacity(capacity) {}

const QString& TPaneLines::Get(int index) const
{
    if (index < 0 || index >= Count())
        return kEmptyLine;
    return At(index);
}

qsizetype TPaneLines::TextLength() const
{
    const qsizetype count = Count();
    if (count == 0)
        return 0;
    return m_charsInLines + count - (m_endsWithLineBreak ? 0 : 1);
}

void TPaneLines::MoveGapTo(qsizetype position)
{
    if (position < m_gapStart) {
        // Lines [position, gapStart) move to the end of the gap.
        std::move_backward(m_buffer.begin() + position, m_buffer.begin() + m_gapStart,
                           m_buffer.begin() + m_gapEnd);
        m_gapEnd -= m_gapStart - position;
        m_gapStart = position;
    } else if (position > m_gapStart) {
        const qsizetype shift = position - m_gapStart;
        std::move(m_buffer.begin() + m_gapEnd, m_buffer.begin() + m_gapEnd + shift,
                  m_buffer.begin() + m_gapStart);
        m_gapStart += shift;
        m_gapEnd += shift;
    }
}

void TPaneLines::Reserve(int lines)
{
    if (GapLength() != 0 || size_t(lines) <= m_buffer.capacity())
        return;
    m_buffer.reserve(size_t(lines));
    AdviseHugePages(m_buffer.data(), m_buffer.capacity() * sizeof(QString));
}

void TPaneLines::InsertAt(int index, QString s)
{
    ++m_revision;
    if (GapLength() == 0 && index == Count()) {
        // Appending with no gap open: the vector's own growth serves, and the
        // room it reserves is only touched as lines arrive.
        if (m_buffer.size() == m_buffer.capacity())
            Reserve(int(std::max<size_t>(16, m_buffer.size() * 2)));
        m_charsInLines += s.size();
        m_buffer.push_back(std::move(s));
        m_gapStart = m_gapEnd = qsizetype(m_buffer.size());
        return;
    }
    if (GapLength() == 0) {
        // Grow geometrically and open the new gap right at the insertion point.
        const qsizetype count = Count();
        const qsizetype newSize = std::max<qsizetype>(4, count * 2);
        std::vector<QString> grown;
        grown.reserve(size_t(newSize));
        AdviseHugePages(grown.data(), size_t(newSize) * sizeof(QString));
        grown.resize(size_t(newSize));
        std::move(m_buffer.begin(), m_buffer.begin() + index, grown.begin());
        std::move(m_buffer.begin() + index, m_buffer.end(), grown.end() - (count - index));
        m_buffer.swap(grown);
        m_gapStart = index;
        m_gapEnd = newSize - (count - index);
    } else {
        MoveGapTo(index);
    }
    m_charsInLines += s.size();
    m_buffer[size_t(m_gapStart++)] = std::move(s);
}

void TPaneLines::EraseAt(int index)
{
    ++m_revision;
    MoveGapTo(index);
    QString& gone = m_buffer[size_t(m_gapEnd++)];
    m_charsInLines -= gone.size();
    gone = QString();
}

void TPaneLines::CheckCapacityFor(const QString& s) const
{
    // Every Add or Insert brings the new line and one line break.
    if (TextLength() + s.size() + 1 > m_capacity)
        throw TCapacityError();
}

void TPaneLines::RestoreInvariantAfterPut(int index)
{
    // Without a final line break the last line is never empty: an emptied last
    // line turns into the final line break.
    if (!m_endsWithLineBreak && index == Count() - 1 && At(index).isEmpty()) {
        EraseAt(index);
        m_endsWithLineBreak = true;
    }
}

void TPaneLines::Put(int index, QString s)
{
    const int count = Count();
    if (index >= 0 && index < count) {
        QString& line = At(index);
        if (line == s)
            return;  // the same text: nothing changes, and a view need not be refreshed
        ++m_revision;
        m_charsInLines += s.size() - line.size();
        line = std::move(s);
        RestoreInvariantAfterPut(index);
    } else if (index == count && m_endsWithLineBreak && !s.isEmpty()) {
        InsertAt(index, std::move(s));
        m_endsWithLineBreak = false;
    }
}

void TPaneLines::Insert(int index, QString s)
{
    const int count = Count();
    if (index == count) {
        Add(std::move(s));
    } else if (index >= 0 && index < count) {
        CheckCapacityFor(s);
        InsertAt(index, std::move(s));
    }
}

int TPaneLines::Add(QString s)
{
    const int count = Count();
    CheckCapacityFor(s);
    if (m_endsWithLineBreak) {
        InsertAt(count, std::move(s));
    } else if (s.isEmpty()) {
        ++m_revision;
        m_endsWithLineBreak = true;
    } else {
        InsertAt(count, std::move(s));
    }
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
    std::vector<QString>().swap(m_buffer);
    m_gapStart = m_gapEnd = 0;
    m_charsInLines = 0;
    m_endsWithLineBreak = true;
}

void TPaneLines::TakeLines(TPaneLines& other)
{
    if (&other == this)
        return;
    Clear();
    m_buffer.swap(other.m_buffer);
    std::swap(m_gapStart, other.m_gapStart);
    std::swap(m_gapEnd, other.m_gapEnd);
    std::swap(m_charsInLines, other.m_charsInLines);
    std::swap(m_endsWithLineBreak, other.m_endsWithLineBreak);
    ++m_revision;
    ++other.m_revision;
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

} // namespace

void TPaneLines::SplitInto(QStringView text, bool userRule)
{
    Clear();
    if (text.isEmpty())
        return;

    // Subtitle lines run to a few dozen characters; the list grows past this guess if need be.
    Reserve(int(std::min<qsizetype>(text.size() / 24 + 16, std::numeric_limits<int>::max())));

    const char16_t* const chars = text.utf16();
    const qsizetype size = text.size();
    qsizetype pos = 0;
    while (pos < size) {
        const qsizetype stop = FindLineEnd(chars, pos, size);
        QString line;
        if (stop > pos)
            line = QString(reinterpret_cast<const QChar*>(chars + pos), stop - pos);
        if (stop == size && userRule) {
            // The line rule: text after the last break is the last line, and
            // the pane then does not end with a break.
            if (TextLength() + line.size() > m_capacity)
                throw TCapacityError();
            InsertAt(Count(), std::move(line));
            m_endsWithLineBreak = false;
            return;
        }
        Add(std::move(line));
        pos = stop;
        if (pos < size && chars[pos] == u'\r')
            ++pos;
        if (pos < size && chars[pos] == u'\n')
            ++pos;
    }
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
        text += At(i);
        if (i + 1 < count || m_endsWithLineBreak)
            text += u'\n';
    }
    return text;
}
