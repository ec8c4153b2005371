// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CleanText.h"
#include "Decoding.h"
#include "Formats.h"
#include "LineBatches.h"
#include "ReadAhead.h"
#include "PairByTime.h"
#include "Passes.h"
#include "SubtitleFile.h"
#include "TextRules.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <vector>

// Every batch of a source in one pane of the panes' capacity: a source
// read whole gives one batch, which is taken as it is.
std::unique_ptr<TPaneLines> Whole(TBatchSource& source);

// An input file and how it is read.
struct TInput {
    QString path;
    QString encoding = kUtf8;  // utf-8 (strict, as the window reads), a code page or auto
    QString option;            // the option that gives the encoding, for hints
    bool join = false;
    qint64 shift = 0;      // ms added to every time first
    TCleaning cleaning;    // after joining
    TFormatChoice format;  // how its decoded text is read: SRT, WebVTT or ASS
};

// What the steps of an input do besides reading it.
struct TInputPlan {
    bool renumber = true;
    bool timings = false;      // collect the timing lines' timings (for the warnings of the merge by number)
    bool timedBlocks = false;  // with whole, find the blocks pairing by time reads
    bool malformed = false;    // find the lines of an SRT text that look like timing lines but are not
    bool fonts = false;        // count the subtitles whose own <font> tags set a colour or a size
    bool whole = false;        // the step after needs every line at once: one batch
    QString renumberPrefix;    // of the progress texts
    qsizetype capacity = TPaneLines::kDefaultCapacity;  // of the pane the text must fit
    qint64 chunkBytes = kLoadChunkBytes;                // read and decoded at a time
};

// One input of a command through its steps, in order: read (opened once,
// decoded from its encoding: a UTF-8 file chunk after chunk, any other
// input whole), read as SRT (WebVTT and ASS turned into SRT blocks, which
// takes the whole text), shifted, joined and cleaned (these two on the
// whole text), renumbered. The lines come out batch after batch, or as one
// batch when the plan or a step asks for the whole text.
//
// A failure ends the batches; it is kept, named after the file, as one of
// reading (every step before renumbering, as the loader tells them) or of
// renumbering, for the command to tell in its order.
class TInputSteps : public TBatchSource {
public:
    TInputSteps(const TInput& input, const TInputPlan& plan);
    ~TInputSteps() override;

    std::unique_ptr<TPaneLines> Next() override;
    qint64 Bytes() const override { return m_source ? m_source->Bytes() : 0; }
    // From now on the source is read and decoded on a thread of its own,
    // ahead of the steps; called before the first batch.
    void DecodeAhead();
    // From now on a whole SRT text that no step changes is looked at for
    // the warnings and searched for its blocks at once, on two threads.
    void LookAndFindAtOnce() { m_atOnce = true; }
    // Reads the rest of the input (and nothing more once it has ended),
    // so that a failure further on in it is found even when a step failed
    // before: a decoding failure is told before a pane's lack of room, as
    // the loader tells them.
    void Drain();
    bool Failed() const { return m_reading || m_renumbering; }

    std::exception_ptr Reading() const;
    std::exception_ptr Renumbering() const { return m_renumbering; }
    const QStringList& Notes() const { return m_notes; }
    int Clamped() const { return m_clamped; }  // times a shift moved past the latest a timing line holds
    std::vector<TTiming>& Timings() { return m_timings; }
    // Of an SRT input, with the plan's malformed: the indexes of its lines
    // that look like timing lines but are not, as the file holds them.
    const std::vector<int>& Malformed() const { return m_malformed; }
    // With the plan's fonts: the subtitles whose text sets its own colour
    // or size with <font>; with timings or timedBlocks, whether any timing
    // line was read at all.
    qint64 Fonts() const { return m_fonts; }
    bool Timed() const { return m_timed; }
    TTimedBlocks& TimedBlocks() { return m_blocks; }

private:
    std::unique_ptr<TPaneLines> Pull();
    std::unique_ptr<TPaneLines> Read();
    std::unique_ptr<TPaneLines> Stepped(std::unique_ptr<TPaneLines> batch);
    std::unique_ptr<TPaneLines> Gathered(std::unique_ptr<TPaneLines> first);
    void ReadWhole(TPaneLines& pane);
    void NoteLines(const TPaneLines& batch);
    void FailReading(const std::exception_ptr& failure);
    void FailRenumbering(const std::exception_ptr& failure);
    std::exception_ptr RoomFailure(qint64 length) const;

    TInput m_input;
    TInputPlan m_plan;
    std::unique_ptr<TBatchSource> m_source;
    std::unique_ptr<TReadAhead> m_sourceAhead;  // after the source: gone before it
    bool m_sourceEnded = false;
    bool m_ended = false;
    bool m_formatKnown = false;
    std::vector<std::unique_ptr<TPaneLines>> m_undecided;  // blank batches before the format is told
    qint64 m_length = 0;                                   // of the text read so far
    TRenumberWalk m_walk;
    bool m_walkFinished = false;
    // Joining and cleaning as the batches come; gone once their last lines are out.
    std::unique_ptr<TSentenceJoiner> m_joiner;
    std::unique_ptr<TTextCleaner> m_cleaner;
    bool m_stepsFinished = false;
    std::exception_ptr m_reading;
    bool m_readingIsRoom = false;  // the reading failure is the lack of room, which a later one replaces
    qint64 m_roomLength = -1;      // then the input's length, where known
    std::exception_ptr m_renumbering;
    QStringList m_notes;
    int m_clamped = 0;
    std::vector<TTiming> m_timings;
    TTimedBlocks m_blocks;
    bool m_atOnce = false;        // see LookAndFindAtOnce
    bool m_blocksOfRead = false;  // m_blocks were found in the text as read, before the renumbering
    std::vector<int> m_malformed;
    qint64 m_fonts = 0;
    bool m_fontCounted = false;  // the subtitle read last is counted already
    bool m_timingsOnReading = false;  // the timings are taken as the lines are noted
    bool m_timingsByStep = false;  // ... or by the cleaning (or the joining), as it gives its lines
    bool m_timed = false;
    int m_linesRead = 0;  // of the SRT text, before any step
};
