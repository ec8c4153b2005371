// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Passes.h"
#include "SubtitleFile.h"
#include "TPaneLines.h"

#include <QFile>
#include <QStringList>

inline QStringList Lines(const TPaneLines& pane)
{
    QStringList lines;
    for (int i = 0; i < pane.Count(); ++i)
        lines << pane.Get(i).toString();
    return lines;
}

// text split at CR LF, lone CR and lone LF one character at a time, as a
// pane splits a file.
inline QStringList SplitOneByOne(const QString& text)
{
    QStringList lines;
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            lines << text.mid(from, i - from);
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            from = i + 1;
        }
    }
    if (from < text.size())
        lines << text.mid(from);
    return lines;
}

// Lines separated by "|", each with a final line break: "1|00:00|Hi|" is four lines.
inline void Fill(TPaneLines& pane, const QString& bars)
{
    pane.Clear();
    if (bars.isEmpty())
        return;
    for (const QString& line : bars.split(u'|'))
        pane.Add(line);
}

inline QString Bars(const TPaneLines& pane)
{
    return Lines(pane).join(u'|');
}

inline QString DataFile(const char* name)
{
    return QStringLiteral(SRTPAIR_TEST_DATA "/") + QString::fromUtf8(name);
}

inline QStringList FixtureLines(const char* name)
{
    TPaneLines pane;
    LoadSubtitleFile(DataFile(name), pane);
    return Lines(pane);
}

class TRecordingProgress : public TProgress {
public:
    void Progress(QStringView prefix, qint64 number) override
    {
        texts << prefix.toString() + QString::number(number);
    }
    QStringList texts;
};

// The whole content of a file, or "<missing>".
inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The merge of the command line the long way: both files read into panes,
// renumbered, then merged into the file.
inline void MergeOfPanes(const QString& path1, const QString& path2, bool renumber, const QString& out, TMergeOrder order,
                         const TColourSettings& colours, qsizetype capacity = TPaneLines::kDefaultCapacity)
{
    TPaneLines richEdit1(capacity), richEdit2(capacity);
    LoadSubtitleFile(path1, richEdit1);
    LoadSubtitleFile(path2, richEdit2);
    if (renumber) {
        TWindowlessHost quiet(false, {});
        RenumberBlocks(richEdit1, kRenumberPrefix1, quiet);
        RenumberBlocks(richEdit2, kRenumberPrefix2, quiet);
    }
    MergeIntoFile(out, order, richEdit1, richEdit2, colours);
}
