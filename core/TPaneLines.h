#pragma once

#include <QString>
#include <QStringView>

#include <vector>

// The content of one pane as a list of lines plus the flag EndsWithLineBreak.
//
// Lines live in a gap buffer: the passes delete and insert at an index that
// only moves forward, so keeping the gap at the last edit makes every pass
// linear. Count and Get are O(1); a running length serves the capacity test.
class TPaneLines {
public:
    static constexpr qsizetype kDefaultCapacity = 10'000'000;

    explicit TPaneLines(qsizetype capacity = kDefaultCapacity);

    int Count() const { return int(m_buffer.size() - GapLength()); }
    bool EndsWithLineBreak() const { return m_endsWithLineBreak; }

    // The whole line; a shared empty string for an index that does not exist.
    const QString& Get(int index) const;

    void Put(int index, QString s);
    void Insert(int index, QString s);
    int Add(QString s);
    void Delete(int index);
    void Clear();

    // Splits at CR LF, lone CR and lone LF; afterwards EndsWithLineBreak is true.
    void SetText(QStringView text);

    // The line rule for text typed into a pane: a last piece that is not
    // empty stays the last line and clears EndsWithLineBreak.
    void SetUserText(QStringView text);

    // The pane's text with LF between lines (and after the last one when
    // EndsWithLineBreak is true).
    QString Text() const;

    // Characters of the pane's text, each line break counting one.
    qsizetype TextLength() const;
    qsizetype Capacity() const { return m_capacity; }

    // Grows with every change, so a view can tell whether it shows the
    // current lines without comparing them.
    quint64 Revision() const { return m_revision; }

    // Takes over the lines and flag of other, which is left empty; the
    // capacities stay with their lists. Lets a caller build the new content
    // aside and touch this pane only once the content is complete.
    void TakeLines(TPaneLines& other);

    // Room for this many lines, so that appending them does not move the list.
    void Reserve(int lines);

    // Changes line index in place without copying it; the change must keep
    // the line free of line breaks and NUL. Does nothing for a missing index.
    template <class Edit>
    void EditLine(int index, Edit&& edit)
    {
        if (index < 0 || index >= Count())
            return;
        ++m_revision;
        QString& line = At(index);
        m_charsInLines -= line.size();
        edit(line);
        m_charsInLines += line.size();
        RestoreInvariantAfterPut(index);
    }

private:
    qsizetype GapLength() const { return m_gapEnd - m_gapStart; }
    QString& At(int index)
    {
        return index < m_gapStart ? m_buffer[size_t(index)] : m_buffer[size_t(index + GapLength())];
    }
    const QString& At(int index) const
    {
        return index < m_gapStart ? m_buffer[size_t(index)] : m_buffer[size_t(index + GapLength())];
    }
    void MoveGapTo(qsizetype position);
    void InsertAt(int index, QString s);
    void EraseAt(int index);
    void CheckCapacityFor(const QString& s) const;
    void RestoreInvariantAfterPut(int index);
    void SplitInto(QStringView text, bool userRule);

    std::vector<QString> m_buffer;  // lines before the gap, the gap, lines after it
    qsizetype m_gapStart = 0;
    qsizetype m_gapEnd = 0;
    qsizetype m_charsInLines = 0;
    qsizetype m_capacity;
    bool m_endsWithLineBreak = true;
    quint64 m_revision = 0;
};
