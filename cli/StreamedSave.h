// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Merge.h"
#include "TPaneLines.h"

#include <QString>

#include <memory>

// The threads a streamed save uses; fewer than asked when the system has
// fewer to give.
struct TSaveThreads {
    int encoders = 3;         // encode and write handed lines (none: the caller's thread does)
    bool runningSync = true;  // sync while writing (see TRunningSync)
};

// SaveSubtitleFile for lines that are still being produced: each Hand()
// takes the lines built so far (leaving lines empty), to be written, every
// one followed by CR LF, after those handed before; they are encoded and
// written on threads of their own while the caller builds the next ones.
// Finish() waits for them and replaces the old file. A failure to write is
// thrown by the next Hand() or by Finish(). Destroyed before Finish(), it
// leaves the old file as it was. Throws TFileError.
class TStreamedSave {
public:
    explicit TStreamedSave(const QString& path, bool replace = true, TSaveThreads threads = {});
    ~TStreamedSave();
    TStreamedSave(const TStreamedSave&) = delete;
    TStreamedSave& operator=(const TStreamedSave&) = delete;

    void Hand(TPaneLines& lines);
    void Finish();

private:
    struct TState;
    std::unique_ptr<TState> m_state;
};

// The merge of BuildNewSrt in the given order and colours, without renumbering
// first, saved to the file at path while it goes on (TStreamedSave): the
// merged text is never held whole. Throws TFileError.
void MergeIntoFile(const QString& path, TMergeOrder order, const TPaneLines& richEdit1, const TPaneLines& richEdit2,
                   const TColourSettings& colours, bool replace = true, TSaveThreads threads = {});
