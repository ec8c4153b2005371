// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TPaneLines.h"

#include <QStringView>

#include <deque>
#include <memory>

// The lines of one input, given batch after batch in order: each batch a
// list of its own, so that what a later step holds of one never moves. A
// file gives the lines of a chunk at a time; a pane gives itself whole.

class TBatchSource {
public:
    virtual ~TBatchSource() = default;
    // The next batch; nullptr once there are no more. Throws TError.
    virtual std::unique_ptr<TPaneLines> Next() = 0;
    // The bytes of the file it reads, where it knows them; else 0.
    virtual qint64 Bytes() const { return 0; }
};

// A whole pane as the one batch of a source.
class TPaneBatch : public TBatchSource {
public:
    explicit TPaneBatch(std::unique_ptr<TPaneLines> pane) : m_pane(std::move(pane)) {}
    std::unique_ptr<TPaneLines> Next() override { return std::move(m_pane); }

private:
    std::unique_ptr<TPaneLines> m_pane;
};

// A source's batches as one run of lines for the merge's walk
// (MergeWalk.h): line indexes run on over all batches, a batch is taken
// from the source when the walk first reaches it and goes once the walk
// has forgotten every line of it (its characters stay while lists made
// from it hold them).
class TBatchReader {
public:
    explicit TBatchReader(TBatchSource& source) : m_source(&source) {}

    QStringView Get(int index)
    {
        if (index >= m_first && index < m_end)
            return m_lines->Get(index - m_first);
        return Find(index) ? m_lines->Get(index - m_first) : QStringView();
    }
    bool PastEnd(int index) { return !(index >= m_first && index < m_end) && !Find(index); }
    void Forget(int index);
    // The batch that holds line index, which the reader has reached.
    const TPaneLines& Holder(int index);

private:
    struct TBatch {
        std::unique_ptr<TPaneLines> lines;
        int first = 0;  // index of its first line
    };
    // Makes the batch holding index the current one, taking batches from
    // the source as far as it; false past the last line.
    bool Find(int index);

    TBatchSource* m_source;
    std::deque<TBatch> m_batches;
    int m_taken = 0;  // lines in the batches taken so far
    bool m_ended = false;
    const TPaneLines* m_lines = nullptr;  // the current batch
    int m_first = 0;
    int m_end = 0;
};

// The reader as the walk holds it: a handle that is copied freely.
class TBatchLines {
public:
    explicit TBatchLines(TBatchReader& reader) : m_reader(&reader) {}
    QStringView Get(int index) const { return m_reader->Get(index); }
    bool PastEnd(int index) const { return m_reader->PastEnd(index); }
    void Forget(int index) const { m_reader->Forget(index); }
    void AddShared(TPaneLines& output, int index, QStringView part) const
    {
        if (part.isEmpty())
            output.Add(part);  // what AddShared makes of it, whichever line it came from
        else
            output.AddShared(m_reader->Holder(index), part);
    }

private:
    TBatchReader* m_reader;
};
