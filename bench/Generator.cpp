// SPDX-License-Identifier: GPL-3.0-or-later
#include "Generator.h"

#include "TextRules.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

namespace Generator {
namespace {

// Builds SRT text in memory from fixed word lists and one fixed random seed per language, so the
// same arguments give the same text on every run. RealisticSrt drives the work: per block it
// writes a number, a line from Timing and one to three lines from TextLine. All random draws come
// from one generator in turn, so an added, dropped or moved draw changes the text after it. The
// remaining functions make degenerate panes, count blocks by their timing arrows and write text
// out as UTF-8.
const QStringList& Words(TLanguage language)
{
    static const QStringList latin =
        QStringLiteral("the you what this know just have there here going right think come well where want about "
                       "tell really never would could something people nothing time back look because little maybe "
                       "thing always mother father house tonight money anything everything listen sorry please")
            .split(u' ');
    static const QStringList cyrillic =
        QString::fromUtf8("что это как так вот был она они меня тебя если когда только может надо очень хорошо "
                          "ничего сейчас знаешь сказал давай нужно просто время больше всегда дома деньги слушай "
                          "прости пожалуйста сегодня завтра думаю хочешь почему теперь здесь")
            .split(u' ');
    return language == TLanguage::Latin ? latin : cyrillic;
}

QString Timing(qint64 startMs, qint64 lengthMs)
{
    return TimingText(startMs, startMs + lengthMs);
}

QString TextLine(QRandomGenerator& random, const QStringList& words, bool capital)
{
    QString line;
    // The limit is drawn anew before each word, from 30 to 49: a line of 30 characters may stop,
    // one of 49 or more must. The count includes the space after the last word.
    while (line.size() < 30 + int(random.bounded(20))) {
        QString word = words.at(int(random.bounded(qsizetype(words.size()))));
        if (line.isEmpty() && capital)
            word[0] = word[0].toUpper();
        line += word;
        line += u' ';
    }
    line.chop(1);
    line += random.bounded(3) == 0 ? u',' : u'.';
    return line;
}

}  // namespace

QString RealisticSrt(TLanguage language, qsizetype targetChars, int blocks, int firstNumber, bool blankLines)
{
    QRandomGenerator random(language == TLanguage::Latin ? 1 : 2);
    const QStringList& words = Words(language);
    QString text;
    text.reserve(targetChars + 256);
    qint64 ms = 1000;
    for (int block = 0;; ++block) {
        // A positive block count alone ends the text, and targetChars then only sizes the reserve.
        // With 0, the text ends after the first block that brings it within 200 of the target, so
        // 1,000,000 stops at 999,800 or a little more.
        if (blocks > 0 ? block >= blocks : text.size() >= targetChars - 200)
            break;
        text += QString::number(firstNumber + block);
        text += u'\n';
        const qint64 length = 1000 + random.bounded(3000);
        text += Timing(ms, length);
        text += u'\n';
        // The 200 ms gap keeps blocks in order and apart: a first block at 1000 lasting 1500 puts
        // the second at 2700.
        ms += length + 200;
        const int lines = 1 + int(random.bounded(3));
        for (int i = 0; i < lines; ++i) {
            // Every other later line goes on with the sentence in lower case.
            const bool continuation = i > 0 && random.bounded(2) == 0;
            text += TextLine(random, words, !continuation);
            text += u'\n';
        }
        if (blankLines)
            text += u'\n';
    }
    return text;
}

int CountBlocks(const QString& srt)
{
    return int(srt.count(QStringLiteral(" --> ")));
}

QString BlankLines(qsizetype count)
{
    return QString(count, u'\n');
}

QString LongContinuationRun(qsizetype continuationLines)
{
    QString text = QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nStart of a very long sentence\n");
    text.reserve(text.size() + continuationLines * 8);
    for (qsizetype i = 0; i < continuationLines; ++i)
        text += QStringLiteral("and on\n");
    return text;
}

bool WriteUtf8(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}

}  // namespace Generator
