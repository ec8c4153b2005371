// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <vector>

// A plain vector with the index rules of TPaneLines: the reference that the
// gap buffer is checked against, in the tests and by the fuzzer.
struct TModelLines {
    std::vector<QString> lines;
    // False while the last line has no final break; an empty model counts as ended.
    bool endsWithBreak = true;
    qsizetype capacity = qsizetype(1) << 40;

    int Count() const { return int(lines.size()); }
    QString Get(int i) const { return i >= 0 && i < Count() ? lines[size_t(i)] : QString(); }
    // Counts each break as one character: "ab" and "c" make 3 + 2 = 5, or 4 without the final
    // break.
    qsizetype Length() const
    {
        qsizetype n = 0;
        for (const QString& l : lines)
            n += l.size() + 1;
        return lines.empty() ? 0 : n - (endsWithBreak ? 0 : 1);
    }
    bool Fits(const QString& s) const { return Length() + s.size() + 1 <= capacity; }
    void Put(int i, const QString& s)
    {
        if (i >= 0 && i < Count()) {
            lines[size_t(i)] = s;
            // An unfinished last line that becomes empty is no line at all, so it is removed.
            if (!endsWithBreak && i == Count() - 1 && s.isEmpty()) {
                lines.pop_back();
                endsWithBreak = true;
            }
        } else if (i == Count() && endsWithBreak && !s.isEmpty()) {
            lines.push_back(s);
            endsWithBreak = false;
        }
    }
    bool Add(const QString& s)
    {
        if (!Fits(s))
            return false;
        // After an unfinished line, an empty text only adds the missing break. Any other text
        // becomes the new unfinished line, as endsWithBreak stays false.
        if (endsWithBreak || !s.isEmpty())
            lines.push_back(s);
        else
            endsWithBreak = true;
        return true;
    }
    bool Insert(int i, const QString& s)
    {
        if (i == Count())
            return Add(s);
        if (i >= 0 && i < Count()) {
            if (!Fits(s))
                return false;
            lines.insert(lines.begin() + i, s);
        }
        // An index out of range changes nothing and still gives true; false means a lack of
        // capacity.
        return true;
    }
    void Delete(int i)
    {
        if (i < 0 || i >= Count())
            return;
        lines.erase(lines.begin() + i);
        // With the last line gone, the text ends with the break of the line before it.
        if (i == Count())
            endsWithBreak = true;
    }
};
