#include "TextRules.h"

QStringView TrimmedViewSlow(QStringView line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && IsTrimmable(line[begin]))
        ++begin;
    while (end > begin && IsTrimmable(line[end - 1]))
        --end;
    return line.sliced(begin, end - begin);
}

QString Trimmed(const QString& line)
{
    const QStringView view = TrimmedView(line);
    if (view.size() == line.size())
        return line;
    return view.toString();
}

void TrimInPlace(QString& line)
{
    const QStringView view = TrimmedView(line);
    if (view.size() == line.size())
        return;
    const qsizetype begin = view.data() - line.constData();
    const qsizetype length = view.size();
    line.truncate(begin + length);
    line.remove(0, begin);
}
