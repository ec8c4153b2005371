// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's one path: its threads (the read-ahead of an input, the
// write-behind of the output) give what the caller's thread alone gives,
// and a file that changes while a merge reads it fails the merge.

#include "Commands.h"
#include "Errors.h"
#include "Failures.h"
#include "FormatBehind.h"
#include "FormatTable.h"
#include "FileSource.h"
#include "Inputs.h"
#include "LineSink.h"
#include "../core/PaneHelpers.h"
#include "MergeHelpers.h"
#include "ReadAhead.h"
#include "WriteBehind.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <dlfcn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// A file that another program cuts to half its length once this process has
// read from it a given number of times.
namespace {
// Negative means disarmed, which is how it starts. Armed with 2, two reads of the file pass
// untouched; the third finds 0, cuts the file and leaves -1, so the cut happens once. It is atomic
// because the merge may read on a thread other than the one that arms it.
std::atomic<int> g_readsBeforeCut{-1};
// The hook sees a descriptor and no path, so the file to cut is told by its inode. Reads of other
// files, such as the second input, leave the count alone.
std::atomic<ino_t> g_cutFile{0};
QByteArray g_cutPath;
}  // namespace

// With C linkage and the library's own name, this definition is found before the one in the C
// library, so the reading code runs through it unchanged.
extern "C" ssize_t pread64(int fd, void* buffer, size_t count, off_t offset)
{
    using TRead = ssize_t (*)(int, void*, size_t, off_t);
    // RTLD_NEXT finds the definition that follows this one in the search order. Calling pread64 by
    // name here would call this function again without end. The static is initialised once, even
    // when threads arrive together.
    static const auto system = reinterpret_cast<TRead>(::dlsym(RTLD_NEXT, "pread64"));
    struct stat info {};
    // The order of the conditions matters: the count goes down last, after the inode has matched,
    // and a disarmed hook stops at the first test without calling fstat.
    if (g_readsBeforeCut >= 0 && ::fstat(fd, &info) == 0 && info.st_ino == g_cutFile && g_readsBeforeCut-- == 0)
        (void)!::truncate(g_cutPath.constData(), info.st_size / 2);
    // The read comes after the cut, so the read that triggers it already meets the shortened file.
    return system(fd, buffer, count, offset);
}
// Reading code may be built to call either name. Passing this one on keeps a single count for
// both.
extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset)
{
    return pread64(fd, buffer, count, offset);
}

namespace {

// Batches of n lines each, failing after the given number of batches (never when negative).
class TCountedSource : public TBatchSource {
public:
    // Since m_given starts at 0, a failAfter of 0 fails the very first call, and the default of -1
    // never matches.
    TCountedSource(int batches, int lines, int failAfter = -1) : m_left(batches), m_lines(lines), m_failAfter(failAfter)
    {
    }
    std::unique_ptr<TPaneLines> Next() override
    {
        // This is tested before the end, so a failAfter equal to the number of batches throws
        // instead of ending. m_given does not move on a throw, so asking again throws the same
        // text again.
        if (m_given == m_failAfter)
            throw TFileError(QStringLiteral("broken at %1").arg(m_given));
        // Calls past the end take the count below zero and still give null.
        if (m_left-- <= 0)
            return nullptr;
        auto batch = std::make_unique<TPaneLines>(TPaneLines::kUnlimited);
        // The text holds both the line's and the batch's number, so a line lost, doubled or out of
        // order shows when the lists are compared.
        for (int i = 0; i < m_lines; ++i)
            batch->Add(QStringLiteral("line %1 of batch %2").arg(i).arg(m_given));
        ++m_given;
        return batch;
    }

private:
    int m_left;
    int m_lines;
    int m_failAfter;
    int m_given = 0;
};

// A sink that keeps the lines handed, failing at its k-th hand (never when negative).
class TKeepingSink : public TLineSink {
public:
    // The hands are counted from 0: with 3, three are kept and the fourth throws.
    explicit TKeepingSink(int failAt = -1) : m_failAt(failAt) {}
    QStringList lines;
    void Hand(TPaneLines& handed) override
    {
        // The count moves on even when this throws, so a later hand would be kept. A caller that
        // went on after the failure would therefore show in the lines.
        if (m_hands++ == m_failAt)
            throw TFileError(QStringLiteral("Failed to Save Stream"));
        lines << Lines(handed);
        handed.Clear();
    }
    void Finish() override {}

private:
    int m_failAt;
    int m_hands = 0;
};

// Pairs of every kind of timing (of no length, at one start, untimed) for
// the writers, in batches of batchPairs, each told the starts beside it.
std::vector<std::unique_ptr<TPairBatch>> PairBatches(int pairs, int batchPairs)
{
    std::vector<std::unique_ptr<TPairBatch>> batches;
    // -1 stands for no timed pair so far, and the first batch is given it as its start before.
    qint64 lastStart = -1;
    for (int k = 0; k < pairs; ++k) {
        if (k % batchPairs == 0) {
            batches.push_back(std::make_unique<TPairBatch>());
            // Taken before the batch has pairs of its own, so it is the last timed start of the
            // batches already filled.
            batches.back()->before = lastStart;
        }
        TPairBatch& batch = *batches.back();
        TPairBatch::TEntry entry;
        // Pairs 3, 10, 17 and so on are untimed. They still get a timing below, but do not count
        // as a start for the neighbouring batches.
        entry.timed = k % 7 != 3;
        // Two pairs share a second: 2 and 3 both start at 2000. Multiples of five start 3 ms
        // later, so pair 0 starts at 1003 and pair 1 at 1000, and the starts also step back at
        // times.
        const qint64 start = 1000 + qint64(k / 2) * 1000 + (k % 5 == 0 ? 3 : 0);
        // Every fourth pair lasts 4 ms, less than the hundredth of a second that ASS times can
        // tell: pair 4 runs from 3000 to 3004.
        entry.timing = {start, k % 4 == 0 ? start + 4 : start + 900};
        for (int language = 0; language < 2; ++language) {
            // Gives 0 to 2 lines: pair 0 has none and one, pair 1 one and two, pair 2 two and
            // none. The lines of all pairs lie in one list, so these counts are what tells where a
            // pair's lines begin.
            entry.lines[language] = (k + language) % 3;
            for (int n = 0; n < entry.lines[language]; ++n)
                batch.lines.Add(QStringLiteral("<i>pair %1</i> language %2 line %3").arg(k).arg(language).arg(n));
        }
        batch.pairs.push_back(entry);
        if (entry.timed) {
            // Goes back over the batches still without a start after them and stops at the first
            // that has one. With one pair a batch, pair 3 is untimed, so pair 4 gives its 3000 to
            // batch 3 and to batch 2. Batches with no timed pair after them keep the value they
            // were made with.
            for (size_t b = batches.size() - 1; b > 0 && batches[b - 1]->after < 0; --b)
                batches[b - 1]->after = start;  // the first timed start after each batch before
            lastStart = start;
        }
    }
    return batches;
}

// Lines read before a failure are still returned, so a caller can compare how far two sources got
// as well as how they ended. The failure text is left untouched when the source simply ends.
QStringList Drained(TBatchSource& source, QString* failure = nullptr)
{
    QStringList lines;
    try {
        while (std::unique_ptr<TPaneLines> batch = source.Next())
            lines << Lines(*batch);
    } catch (const TError& error) {
        if (failure)
            *failure = error.Description();
    }
    return lines;
}

// A sink that fails at its k-th batch.
class TFailingSink : public TEncodedSink {
public:
    explicit TFailingSink(int failAt) : TEncodedSink(kSubtitleForm), m_failAt(failAt) {}
    QByteArray written;

private:
    void WriteBytes(const char* data, qsizetype size) override
    {
        // Throws before appending, so the refused bytes never reach written. Later writes would be
        // accepted again, which lets a test see whether anything was written after the failure.
        if (m_writes++ == m_failAt)
            throw TFileError(QStringLiteral("Failed to Save Stream"));
        written.append(data, size);
    }
    void Complete() override {}
    int m_failAt;
    int m_writes = 0;
};

// Block k starts at second k and lasts 900 ms: k = 61 gives number 62, 00:01:01,000 to
// 00:01:01,900 and the text followed by 62. The hour stays 00, so from k = 3600 on the times begin
// again at zero.
QByteArray Film(int blocks, const QString& text)
{
    QByteArray bytes;
    for (int k = 0; k < blocks; ++k)
        bytes += QStringLiteral("%1\n00:%2:%3,000 --> 00:%2:%3,900\n%4 %1\n\n")
                     .arg(k + 1)
                     .arg(k / 60 % 60, 2, 10, QChar(u'0'))
                     .arg(k % 60, 2, 10, QChar(u'0'))
                     .arg(text)
                     .toUtf8();
    return bytes;
}

}  // namespace

// Most tests run the same input twice, once in the plainest way and once with threads or small
// chunks, and compare the results. The class has no fields; what tests share is the read hook's
// state above, which must be disarmed again after use.
class TestPipeline : public QObject {
    Q_OBJECT

private slots:
    void namedFailuresKeepTheirKind()
    {
        // Named after its file, a failure is still told apart by its type;
        // a failed write tells its cause after the text users know.
        const auto named = [](const std::exception_ptr& failure) {
            // The failure comes back as an exception pointer, so it has to be thrown again before
            // its type and text can be looked at.
            try {
                std::rethrow_exception(NamedAfter(QStringLiteral("f.srt"), failure));
            } catch (const TNamedError& error) {
                // The two digits tell whether it is a changed file and whether it is a failed
                // write: "10" is the first, "01" the second and "00" neither.
                return std::make_pair(
                    error.Description(),
                    QStringLiteral("%1%2").arg(error.Is<TChangedError>()).arg(error.Is<TWriteError>()));
            }
            return std::make_pair(QString(), QString());
        };
        QCOMPARE(named(std::make_exception_ptr(TChangedError(QStringLiteral("changed")))),
                 std::make_pair(QStringLiteral("changed"), QStringLiteral("10")));
        QCOMPARE(
            named(std::make_exception_ptr(TWriteError(ENOSPC))),
            std::make_pair(QStringLiteral("Failed to Save Stream: No space left on device"), QStringLiteral("01")));
        QCOMPARE(named(std::make_exception_ptr(TDecodeError())).second, QStringLiteral("00"));
    }

    void readAheadGivesTheSourceAsItIs_data()
    {
        QTest::addColumn<int>("ahead");
        QTest::addColumn<int>("failAfter");
        QTest::newRow("one waiting") << 1 << -1;
        QTest::newRow("four waiting") << 4 << -1;
        QTest::newRow("failing at the start") << 1 << 0;
        // Seven batches of 50 lines come through, then the text "broken at 7".
        QTest::newRow("failing in the middle") << 2 << 7;
    }
    void readAheadGivesTheSourceAsItIs()
    {
        QFETCH(int, ahead);
        QFETCH(int, failAfter);
        // Draining uses a source up, so there are two alike. Both are declared before the
        // read-ahead, so the one it reads from outlives it.
        TCountedSource direct(20, 50, failAfter), read(20, 50, failAfter);
        TReadAhead readAhead(read, ahead);
        QString directFailure, aheadFailure;
        QCOMPARE(Drained(readAhead, &aheadFailure), Drained(direct, &directFailure));
        QCOMPARE(aheadFailure, directFailure);
        // Holds after a failure too, although the source itself would throw again if it were asked
        // once more.
        QVERIFY(readAhead.Next() == nullptr);  // and stays at its end
    }

    void readAheadLeftEarlyEnds()
    {
        // The reader waits for room when the caller goes: it must not hang.
        TCountedSource source(1000, 10);
        {
            // With 1000 batches and little room, the reader is far from its end when this scope
            // closes, so the destructor has to stop it. A hang would keep the test from reaching
            // its last line.
            TReadAhead readAhead(source, 1);
            QVERIFY(readAhead.Next() != nullptr);
        }
        QVERIFY(true);
    }

    void writeBehindWritesWhatTheSinkWrites()
    {
        QTemporaryDir dir;
        const QString direct = dir.filePath(QStringLiteral("direct.srt"));
        const QString behind = dir.filePath(QStringLiteral("behind.srt"));
        TFileSink directSink(direct, true);
        TWriteBehind behindSink(std::make_unique<TFileSink>(behind, true), 2, true, 1);
        TCountedSource a(200, 100), b(200, 100);
        while (std::unique_ptr<TPaneLines> batch = a.Next())
            directSink.Hand(*batch);
        while (std::unique_ptr<TPaneLines> batch = b.Next()) {
            behindSink.Hand(*batch);
            QCOMPARE(batch->Count(), 0);  // taken
        }
        // Both sinks must be finished before their files are read: until then the output is not in
        // place under its name.
        directSink.Finish();
        behindSink.Finish();
        QCOMPARE(ReadBytes(behind), ReadBytes(direct));
        // Two empty files would also be equal, so the start is checked by itself: the byte order
        // mark, then a line ended by CR LF.
        QVERIFY(ReadBytes(behind).startsWith("\xEF\xBB\xBF"
                                             "line 0 of batch 0\r\n"));
    }

    void writeBehindTellsAFailure()
    {
        // A later Hand or Finish throws; nothing after the failure is written.
        auto failing = std::make_unique<TFailingSink>(3);
        // Ownership moves to the write-behind on the next line. The pointer stays good because
        // that object lives until the end of the test.
        TFailingSink* sink = failing.get();
        TWriteBehind behind(std::move(failing), 2, true, 1);
        QString told;
        try {
            TCountedSource source(100, 10);
            while (std::unique_ptr<TPaneLines> batch = source.Next())
                behind.Hand(*batch);
            behind.Finish();
        } catch (const TError& error) {
            told = error.Description();
        }
        QCOMPARE(told, QStringLiteral("Failed to Save Stream"));
        // The line break is part of what is looked for, since "batch 3" alone would also match
        // batch 30.
        QVERIFY(!sink->written.contains("batch 3\r\n"));
    }

    void formatBehindWritesWhatOneWriterWrites_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("writers");
        QTest::addColumn<bool>("threaded");
        for (const int format : {int(TOutputFormat::Ass), int(TOutputFormat::WebVtt)})
            for (const int writers : {1, 2, 3})
                for (const bool threaded : {false, true})
                    QTest::addRow("%s, %d writers%s", format == int(TOutputFormat::Ass) ? "ASS" : "WebVTT", writers,
                                  threaded ? ", threads" : "")
                        << format << writers << threaded;
    }
    void formatBehindWritesWhatOneWriterWrites()
    {
        // Batches written apart, on threads or not, come out in order as
        // the one writer writes them all; the untimed ones are counted once.
        QFETCH(int, format);
        QFETCH(int, writers);
        QFETCH(bool, threaded);
        const TBilingualLayout layout{0, -1, {"#FFFF80", "#80FFFF"}};
        // Makes a new writer at each call, so writers on different threads share none of their
        // state. The single writer comes from here too, which leaves the batching as the one
        // difference.
        const auto make = [&] { return FormatOf(TOutputFormat(format)).writer(layout, {}); };
        // Cuts 500 pairs into 14 batches, the last of 19. As 37 is odd, a batch's edge can fall
        // between two pairs of the same second.
        std::vector<std::unique_ptr<TPairBatch>> batches = PairBatches(500, 37);
        TKeepingSink one;
        TPaneLines out(TPaneLines::kUnlimited);
        const std::unique_ptr<TPairWriter> writer = make();
        writer->Begin(out);
        WriteBatch(*PairBatches(500, 500).front(), *writer, out);  // all at once
        writer->End(out);
        one.Hand(out);
        TKeepingSink sink;
        TFormatBehind behind(make, writers, sink, threaded, 1);
        for (auto& batch : batches)
            behind.Hand(std::move(batch));
        // Threads may still be writing until this returns, so the sink's lines are read after it.
        behind.Finish();
        QCOMPARE(sink.lines, one.lines);
        // 71 of the 500 pairs are untimed: 3, 10 and so on up to 493.
        QCOMPARE(behind.Untimed(), writer->Untimed());
    }

    void formatBehindTellsAFailure()
    {
        // A failure of the sink on a writing thread is thrown by a later
        // Hand or by Finish, and nothing after it is handed on.
        TKeepingSink sink(3);
        QString told;
        try {
            TFormatBehind behind([] { return FormatOf(TOutputFormat::Ass).writer({}, {}); }, 2, sink, true, 1);
            for (auto& batch : PairBatches(400, 10))
                behind.Hand(std::move(batch));
            behind.Finish();
        } catch (const TError& error) {
            told = error.Description();
        }
        QCOMPARE(told, QStringLiteral("Failed to Save Stream"));
        // The sink takes hands again after its one failure, so lines would go on piling up if the
        // writers did not stop.
        QVERIFY(sink.lines.size() < 400);
    }

    void writeBehindLeftBeforeFinishKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.srt"));
        QVERIFY(WriteBytes(path, "old"));
        {
            // The inner scope destroys the write-behind with all 50 batches handed and no Finish,
            // before the folder is looked at.
            TWriteBehind behind(std::make_unique<TFileSink>(path, true), 2, true, 1);
            TCountedSource source(50, 10);
            while (std::unique_ptr<TPaneLines> batch = source.Next())
                behind.Hand(*batch);
        }
        QCOMPARE(ReadBytes(path), QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.srt")});
    }

    void chunksReadAsTheWholeText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray cue = "00:00:01.000 --> 00:00:02.000\nHi\n\n";
        const QByteArray block = "1\n00:00:01,000 --> 00:00:02,000\nHi\n\n";
        // The leading blanks are exactly four bytes, the chunk size used below, so the first chunk
        // tells nothing about the format.
        QTest::newRow("SRT after blank lines") << "\n\n \n" + block + block;
        QTest::newRow("WebVTT after blank lines over several chunks") << QByteArray(300, '\n') + "WEBVTT\n\n" + cue;
        // U+3000 is no blank to the reading of a pane: the text is SRT there.
        QTest::newRow("WebVTT after a line of an ideographic space") << "\xE3\x80\x80\nWEBVTT\n\n" + cue;
        QTest::newRow("ASS") << QByteArray("[Script Info]\n\n[Events]\nFormat: Layer, Start, End, Style, Text\n"
                                           "Dialogue: 0,0:00:01.00,0:00:02.00,Default,Hi\n");
    }
    void chunksReadAsTheWholeText()
    {
        // However the format is told (from the first chunks, or from the
        // whole text), the same lines come out of the steps.
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        TInput input;
        input.path = dir.filePath(QStringLiteral("in.srt"));
        QVERIFY(WriteBytes(input.path, bytes));
        TInputPlan chunks;
        // Smaller than "WEBVTT", so the header itself is spread over chunks.
        chunks.chunkBytes = 4;
        TInputPlan whole = chunks;
        whole.whole = true;
        TInputSteps inChunks(input, chunks), inWhole(input, whole);
        QCOMPARE(Lines(*Whole(inChunks)), Lines(*Whole(inWhole)));
        // Two inputs that failed alike would also give equal lines, so success is asked for
        // separately, once both have been read to their end.
        QVERIFY(!inChunks.Failed() && !inWhole.Failed());
    }

    void cleanedInChunksAsWhole_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a block emptied, the next numbered on") << QByteArray(
            "1\n00:00:01,000 --> 00:00:02,000\n[music]\n\n2\n00:00:03,000 --> 00:00:04,000\n"
            "<font color=\"red\">JOHN: Hi</font>\n(laughs) there\n\n3\n00:00:05,000 --> 00:00:06,000\nYo\n");
        QTest::newRow("lines before the first block, no last line break")
            << QByteArray("[Credits]\n\n7\n00:00:01,000 --> 00:00:02,000\n- [sighs]\n- Fine.\n\n"
                          "8\n00:00:03,000 --> 00:00:04,000\n42\n\n9\n00:00:05,000 --> 00:00:06,000\n(MUSIC)");
        QTest::newRow("sentences cut over lines and blank lines")
            << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nWhen you learn\n\nhow to serve,\n  you are\n"
                          "welcome.\n\n2\n00:00:03,000 --> 00:00:04,000\nyes\nand no");
        QTest::newRow("the last block emptied, no last line break")
            << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nHi\n\n2\n00:00:03,000 --> 00:00:04,000\n[door]");
        QTest::newRow("a number that is text, blocks without numbers")
            << QByteArray("00:00:01,000 --> 00:00:02,000\n12\n00:00:03,000 --> 00:00:04,000\n<i>(door)</i>\n\n"
                          "00:00:05,000 --> 00:00:06,000\nend\n");
    }
    void cleanedInChunksAsWhole()
    {
        // Joining and cleaning go as the chunks come, wherever they are
        // cut: the lines come out as when the text is joined and cleaned
        // whole.
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        TInput input;
        input.path = dir.filePath(QStringLiteral("in.srt"));
        input.cleaning = {true, true};
        input.join = true;
        QVERIFY(WriteBytes(input.path, bytes));
        TInputPlan whole;
        whole.whole = true;
        TInputSteps inWhole(input, whole);
        const std::unique_ptr<TPaneLines> expected = Whole(inWhole);
        // A size of 1 cuts after each byte, inside tags, brackets and line breaks; 48 is enough
        // for a block's number, its timing line of 29 characters and some text.
        for (int chunk = 1; chunk <= 48; ++chunk) {
            TInputPlan chunks;
            chunks.chunkBytes = chunk;
            TInputSteps inChunks(input, chunks);
            const std::unique_ptr<TPaneLines> got = Whole(inChunks);
            QCOMPARE(Lines(*got), Lines(*expected));
            // The rows end both with and without a line break, so the end is compared apart from
            // the lines.
            QCOMPARE(got->EndsWithLineBreak(), expected->EndsWithLineBreak());
            QVERIFY(!inChunks.Failed());
        }
    }

    void fileCutWhileMergedFailsTheMerge_data()
    {
        QTest::addColumn<bool>("threads");
        QTest::addColumn<int>("reads");
        QTest::newRow("threads, cut early") << true << 2;
        // The film is about 280 KB, some 68 chunks of 4096 bytes. If a read takes one chunk, 40
        // reads are already past the middle, where the file is cut; 2 are well before it.
        QTest::newRow("threads, cut late") << true << 40;
        QTest::newRow("one thread, cut early") << false << 2;
        QTest::newRow("one thread, cut late") << false << 40;
    }
    void fileCutWhileMergedFailsTheMerge()
    {
        // Another program cuts SRT1 while the merge reads it: the merge
        // fails with the changed file's text and leaves the old output.
        QFETCH(bool, threads);
        QFETCH(int, reads);
        QTemporaryDir dir;
        const TMergeRequest request =
            FilesMerge(dir.filePath(QStringLiteral("live.srt")), dir.filePath(QStringLiteral("other.srt")),
                       dir.filePath(QStringLiteral("out.srt")));
        QVERIFY(WriteBytes(request.inputs[0].path, Film(6000, QStringLiteral("Hello"))));
        QVERIFY(WriteBytes(request.inputs[1].path, Film(6000, QStringLiteral("Привет"))));
        QVERIFY(WriteBytes(request.out, "old"));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(request.inputs[0].path).constData(), &info), 0);
        g_cutPath = QFile::encodeName(request.inputs[0].path);
        g_cutFile = info.st_ino;
        // Set last, as this arms the hook: the path and the inode must already be in place when
        // the first read is counted.
        g_readsBeforeCut = reads;
        TMergeTuning tuning;
        tuning.readAhead = tuning.writeBehind = threads;
        tuning.threadsFrom = 0;
        tuning.chunkBytes = 4096;
        const QString told = MergeFailure(request, tuning);
        // Disarmed before the checks, because a failed QCOMPARE leaves the function at once and
        // would carry an armed hook into the next row.
        g_readsBeforeCut = -1;
        QCOMPARE(told, QStringLiteral("The file \"%1\" changed while it was read").arg(request.inputs[0].path));
        QCOMPARE(ReadBytes(request.out), QByteArray("old"));
    }

    void fullDiskFailsEveryWriterWithItsCause_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("SRT") << int(TOutputFormat::Srt);
        QTest::newRow("ASS, written behind the merge") << int(TOutputFormat::Ass);
        QTest::newRow("WebVTT, written behind the merge") << int(TOutputFormat::WebVtt);
    }
    void fullDiskFailsEveryWriterWithItsCause()
    {
        // With every thread running, a write that finds the disk full fails
        // the merge with its cause, and no output is put in place.
        QFETCH(int, format);
        if (::geteuid() != 0)
            QSKIP("mounting a small file system needs root");
        // The inputs lie outside the small disk, so it is the output that runs out of room.
        QTemporaryDir inputs, disk;
        const QByteArray mountPoint = QFile::encodeName(disk.path());
        // 64 KB is far less than the merged text of two films of 6000 blocks, so the disk fills
        // while the merge is still writing.
        if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("cannot mount a tmpfs here");
        // Declared after the folder, so it runs first: the disk is unmounted before the folder is
        // removed, also when a check fails and returns early.
        const auto unmount = qScopeGuard([&] { ::umount(mountPoint.constData()); });
        TMergeRequest request =
            FilesMerge(inputs.filePath(QStringLiteral("a.srt")), inputs.filePath(QStringLiteral("b.srt")),
                       disk.filePath(QStringLiteral("out")));
        request.format = TOutputFormat(format);
        QVERIFY(WriteBytes(request.inputs[0].path, Film(6000, QStringLiteral("Hello"))));
        QVERIFY(WriteBytes(request.inputs[1].path, Film(6000, QStringLiteral("Привет"))));
        TMergeTuning tuning;
        tuning.threadsFrom = 0;
        tuning.chunkBytes = 4096;
        QCOMPARE(MergeFailure(request, tuning), QStringLiteral("Failed to Save Stream: No space left on device"));
        // The disk started empty, so a file under this name could only be a partial output.
        QVERIFY(!QFile::exists(request.out));
    }
};

// Runs the tests with no GUI, so no display is needed. The moc file is included below because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestPipeline)
#include "tst_pipeline.moc"
