/*
 * Trims by narrowing two indexes, without copying text.
 */
#include "TextRules.h"

QStringView TrimmedViewSlow(QStringView line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && IsTrimmable(line[begin]))
        ++begin;
    // Stops at begin, so an all-blank line gives length 0.
    while (end > begin && IsTrimmable(line[end - 1]))
        --end;
    return line.sliced(begin, end - begin);
}
