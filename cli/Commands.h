// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AssWriter.h"
#include "PairWriter.h"
#include "CleanText.h"
#include "FormatTable.h"
#include "Formats.h"
#include "Inputs.h"
#include "Messages.h"
#include "Passes.h"

#include <QString>

// The command line's commands, once their arguments are checked. "-" as a
// path is standard input or output. Each returns the exit status and tells
// its failure on standard error, naming the file it concerns.

using TOutputFormat = TFormat;  // the formats' table, FormatTable.h

struct TMergeRequest {
    TInput inputs[2];
    QString out;
    bool force = false;
    bool renumber = true;
    bool byTime = false;
    bool bySentence = false;  // with byTime: the timed blocks paired by sentence
    bool sync = false;
    int timing = 0;  // with byTime, the file whose timing the output carries (1 or 2); 0: the one written first
    bool quiet = false;
    TMergeOrder order = TMergeOrder::Srt1Srt2;
    TColorSettings colors;
    TOutputFormat format = TOutputFormat::Srt;
    TAssLook look;  // of ASS
};
int RunMerge(const TMergeRequest& request);

// How a merge runs: the threads it may start (none within merge-dir, whose
// pairs run at once on threads of their own), and for tests the panes'
// capacity and the bytes read at a time.
struct TMergeTuning {
    bool readAhead = true;    // each input read ahead on a thread of its own
    bool decodeAhead = true;  // with readAhead, each input's reading and decoding on one more, ahead of its steps
    bool lookAndFind = true;  // with readAhead, a whole input's look for the warnings beside the search for its blocks
    bool writeBehind = true;  // the output encoded and written on threads of their own
    bool writeApart = true;   // with writeBehind, the writing on a thread apart from the encoding
    bool formatBehind = true;  // with writeBehind, ASS and WebVTT written from the pairs on threads of their own
    int formatWriters = 2;     // with formatBehind, threads that write batches of pairs at once
    bool syncThreads = true;   // the sync's frame-rate ratios tried at once, on threads of their own
    int encoders = 2;         // with writeApart, threads that encode the output at once
    // Threads pay from a few megabytes of input on; below, handing the lines
    // from one to another costs more than they save (a film's pair of 100 KB
    // files took 18 ms with them, 10.5 without).
    qint64 threadsFrom = qint64(4) << 20;
    qsizetype capacity = TPaneLines::kDefaultCapacity;
    qint64 chunkBytes = kLoadChunkBytes;
};
// The merge of RunMerge, without ending the process: a failure is thrown
// (TError), and notes gets the warnings and the sync report.
void MergeCommand(const TMergeRequest& request, const TMergeTuning& tuning, QStringList& notes);

// The merge's pairs in plain form (both inputs read whole into panes), for
// a form written from them; the blocks are views of panes.
std::vector<TBilingualBlock> MergedPairs(const TMergeRequest& request, const TMergeTuning& tuning,
                                         TPaneLines (&panes)[2], QStringList& notes);

// cards: the pairs of a merge as flash cards that Anki imports.
struct TCardsRequest {
    TMergeRequest merge;  // its inputs, pairing and output; the form is plain
    QString video;        // the film: with it, each card's sound and still
    QString deck;         // the deck's name; empty: the film's
    qint64 pad = 250;     // ms of sound before a card's start and after its end
};
int RunCards(const TCardsRequest& request);

// renumber or join.
struct TRepairRequest {
    TInput input;
    QString out;
    bool force = false;
    bool renumber = true;  // else join
};
int RunRepair(const TRepairRequest& request);

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

inline const QString kStandardStream = QStringLiteral("-");

// merge-dir: the files of two folders paired by episode, each pair merged
// as merge would, into a third folder.
struct TMergeDirRequest {
    QString folders[2];
    // With both, only the files of each folder whose name ends in .LANG.srt,
    // paired by the name without the tag (two languages in one folder).
    QString langs[2];
    QString out;
    TMergeRequest merge;  // every option of merge; the paths are set per pair
};
int RunMergeDir(const TMergeDirRequest& request);

// Whether the two paths name one folder (through links too).
bool SameFolder(const QString& a, const QString& b);
