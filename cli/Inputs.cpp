// SPDX-License-Identifier: GPL-3.0-or-later
#include "Inputs.h"

#include "Commands.h"
#include "CharScan.h"
#include "Decoding.h"
#include "Failures.h"
#include "FileSource.h"
#include "InputFormat.h"
#include "Messages.h"
#include "PairByTime.h"
#include "SubtitleFile.h"
#include "Threads.h"

#include <cerrno>
#include <unistd.h>

namespace {

// Whether a <font> tag of the line sets a colour or a size, which shows
// over the merge's own colours; asked of lines that hold a "<".
bool SetsFontLook(QStringView line)
{
    for (qsizetype at = line.indexOf(u"<font", 0, Qt::CaseInsensitive); at >= 0;
         at = line.indexOf(u"<font", at + 5, Qt::CaseInsensitive)) {
        const qsizetype end = line.indexOf(u'>', at);
        if (end < 0)
            return false;
        const QStringView tag = line.sliced(at, end - at);
        if (tag.contains(u"color", Qt::CaseInsensitive) || tag.contains(u"size", Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Standard input read through to its end (a pipe cannot be sought); an
// endless one stops as soon as no pane could hold it.
QByteArray StandardInputBytes(qint64 mostBytes)
{
    QByteArray bytes;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw TFileError(SystemText(errno));
        if (n == 0)
            return bytes;
        bytes.append(buffer, n);
        if (bytes.size() > mostBytes)
            throw TCapacityError();
    }
}

// Standard input, or a file in a code page or in one auto finds: its bytes
// read whole, then decoded.
class TDecodedWhole : public TBatchSource {
public:
    TDecodedWhole(const TInput& input, qsizetype capacity) : m_input(input), m_capacity(capacity) {}
    std::unique_ptr<TPaneLines> Next() override
    {
        if (m_done)
            return nullptr;
        m_done = true;
        auto pane = std::make_unique<TPaneLines>(m_capacity);
        const qint64 most = MostEncodedBytes(pane->Capacity());
        QByteArray bytes =
            m_input.path == kStandardStream ? StandardInputBytes(most) : ReadSubtitleFileBytes(m_input.path, most);
        LoadEncodedBytes(std::move(bytes), m_input.path, m_input.encoding, m_input.option, *pane);
        return pane;
    }

private:
    const TInput& m_input;
    qsizetype m_capacity;
    bool m_done = false;
};

std::unique_ptr<TBatchSource> OpenSource(const TInput& input, const TInputPlan& plan)
{
    if (input.path == kStandardStream || input.encoding != kUtf8)
        return std::make_unique<TDecodedWhole>(input, plan.capacity);
    return std::make_unique<TFileLines>(input.path, plan.whole ? TFileLines::TMode::Whole : TFileLines::TMode::Chunks,
                                        plan.capacity, plan.chunkBytes);
}

}  // namespace

TInputSteps::TInputSteps(const TInput& input, const TInputPlan& plan) : m_input(input), m_plan(plan)
{
    // Standard input and code pages are decoded whole. Joining and cleaning
    // go as the batches come.
    m_plan.whole = plan.whole || input.path == kStandardStream || input.encoding != kUtf8;
    if (input.join && !m_plan.whole)
        m_joiner = std::make_unique<TSentenceJoiner>();
    if (input.cleaning.Any() && !m_plan.whole)
        m_cleaner = std::make_unique<TTextCleaner>(input.cleaning);
    // Where no step changes a line before the renumbering, which changes
    // number and blank lines only, the timings are taken in the one look at
    // the lines as read rather than in a pass of their own.
    m_timingsOnReading = m_plan.timings && (m_plan.malformed || m_plan.fonts) && !m_plan.whole &&
        input.shift == 0 && !input.join && !input.cleaning.Any();
    // The last step before the renumbering (cleaning, else joining) knows
    // them too.
    m_timingsByStep = m_plan.timings && (m_cleaner || m_joiner);
    if (m_timingsByStep && m_cleaner)
        m_cleaner->KeepTimings(&m_timings);
    else if (m_timingsByStep)
        m_joiner->KeepTimings(&m_timings);
    try {
        m_source = OpenSource(m_input, m_plan);
    } catch (...) {
        m_sourceEnded = true;
        FailReading(std::current_exception());
    }
}

TInputSteps::~TInputSteps() = default;

void TInputSteps::FailReading(const std::exception_ptr& failure)
{
    if (m_reading && !m_readingIsRoom)
        return;  // the first failure stands, unless it was the lack of room
    bool room = false, notDecoded = false;
    try {
        std::rethrow_exception(failure);
    } catch (const TCapacityError& error) {
        room = true;
        m_roomLength = error.Length();
    } catch (const TDecodeError&) {
        notDecoded = true;
    } catch (...) {
    }
    if (room && m_reading)
        return;
    // A file that is not UTF-8, read as UTF-8, gets the hint of the option
    // that reads it otherwise.
    const bool notUtf8 = notDecoded && m_input.encoding == kUtf8;
    m_reading =
        NamedAfter(m_input.path, failure,
                   notUtf8 ? QStringLiteral("the file is not UTF-8; try %1 auto").arg(m_input.option) : QString());
    m_readingIsRoom = room;
}

void TInputSteps::FailRenumbering(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TCapacityError& error) {
        m_renumbering = RoomFailure(error.Length());
        return;
    } catch (...) {
    }
    m_renumbering = NamedAfter(m_input.path, failure);
}

// The lack of room as the user is told it: how long the input is, where
// that is known, against what a pane holds.
std::exception_ptr TInputSteps::RoomFailure(qint64 length) const
{
    const QString most = Grouped(qint64(m_plan.capacity));
    // A merge's inputs by their role; a repair's one by its file.
    const QString name = m_input.path == kStandardStream        ? QStringLiteral("standard input")
        : m_input.format.name.startsWith(QStringLiteral("SRT")) ? m_input.format.name
                                                                : m_input.path;
    return std::make_exception_ptr(TToldError(
        length > m_plan.capacity
            ? QStringLiteral("%1: %2 characters; a subtitle file may hold at most %3").arg(name, Grouped(length), most)
            : QStringLiteral("%1: more than %2 characters; a subtitle file may hold at most %2").arg(name, most)));
}

std::exception_ptr TInputSteps::Reading() const
{
    return m_readingIsRoom ? RoomFailure(m_roomLength) : m_reading;
}

void TInputSteps::DecodeAhead()
{
    if (m_source && !m_sourceAhead)
        m_sourceAhead = std::make_unique<TReadAhead>(*m_source, 2);
}

std::unique_ptr<TPaneLines> TInputSteps::Pull()
{
    if (m_sourceEnded)
        return nullptr;
    try {
        std::unique_ptr<TPaneLines> batch = m_sourceAhead ? m_sourceAhead->Next() : m_source->Next();
        m_sourceEnded = !batch;
        return batch;
    } catch (...) {
        m_sourceEnded = true;
        FailReading(std::current_exception());
        return nullptr;
    }
}

void TInputSteps::NoteLines(const TPaneLines& batch)
{
    // One look at each line of the SRT text as read: a timing line (a
    // subtitle begins), one gone wrong, or text with its own font look.
    if (m_plan.malformed || m_plan.fonts) {
        for (int i = 0; i < batch.Count(); ++i) {
            const QStringView line = batch.Get(i);
            // A timing line, or one gone wrong, begins with a digit or holds
            // "-->"; a font look needs a "<". One pass finds both marks: this
            // runs over every line of both files, on the threads that read them.
            const QStringView start = TimingView(line);
            const bool digitFirst = !start.isEmpty() && start.front() >= u'0' && start.front() <= u'9';
            static constexpr char16_t kAngles[] = {u'<', u'>'};
            bool holds[2];
            FindEach(line, kAngles, holds);
            const bool opens = holds[0], closes = holds[1];
            TTiming timing;
            if (digitFirst && closes && ParseTimingLine(line, &timing)) {
                if (m_timingsOnReading)
                    m_timings.push_back({timing.start, std::max(timing.end, timing.start)});
                m_timed = true;
                m_fontCounted = false;
                continue;
            }
            // One gone wrong without a ">" holds two times, nine characters
            // at least: not a block's number.
            if (m_plan.malformed && (closes || (digitFirst && line.size() >= 9)) && LooksLikeBrokenTimingLine(line))
                m_malformed.push_back(m_linesRead + i);
            if (m_plan.fonts && !m_fontCounted && opens && SetsFontLook(line)) {
                ++m_fonts;
                m_fontCounted = true;
            }
        }
    }
    m_linesRead += batch.Count();
}

void TInputSteps::ReadWhole(TPaneLines& pane)
{
    const bool srt = ChosenFormat(m_input.format, pane).value_or(TInputFormat::Srt) == TInputFormat::Srt;
    // Where no step changes a line, the look for the warnings and the
    // search for the blocks read the same lines and write nothing they
    // share: at once. The renumbering, which comes between, mostly changes
    // nothing; where it does, the blocks are found again.
    const bool unchanged = srt && m_input.shift == 0 && !m_input.join && !m_input.cleaning.Any();
    m_blocksOfRead = m_atOnce && unchanged && m_plan.timedBlocks;
    if (m_blocksOfRead)
        RunTasks(2, [&](int task) { task == 0 ? NoteLines(pane) : void(m_blocks = ParseTimedBlocks(pane)); });
    else if (srt)
        NoteLines(pane);
    m_clamped += ReadInputFormat(m_input.format, m_input.path, pane, m_notes);
    m_timed |= !srt;  // a WebVTT or ASS text gives subtitles, or fails to be read
    if (m_input.shift != 0)
        m_clamped += ShiftTimings(pane, m_input.shift);
    if (m_input.join)
        JoinSplitSentences(pane);
    CleanText(pane, m_input.cleaning);
}

// The batches from first on, with those kept undecided before it, joined
// into one pane: for reading WebVTT or ASS, which takes the whole text.
std::unique_ptr<TPaneLines> TInputSteps::Gathered(std::unique_ptr<TPaneLines> first)
{
    // The whole text's timings are taken once it is read.
    m_timingsOnReading = m_timingsByStep = false;
    if (m_cleaner)
        m_cleaner->KeepTimings(nullptr);
    if (m_joiner)
        m_joiner->KeepTimings(nullptr);
    TPaneLines all(TPaneLines::kUnlimited);
    const auto take = [&all](const TPaneLines& batch) {
        for (int i = 0; i < batch.Count(); ++i)
            all.AddShared(batch, batch.Get(i));
    };
    for (const auto& batch : m_undecided)
        take(*batch);
    m_undecided.clear();
    for (std::unique_ptr<TPaneLines> batch = std::move(first); batch; batch = Pull())
        take(*batch);
    if (Failed())
        return nullptr;
    auto pane = std::make_unique<TPaneLines>(m_plan.capacity);
    if (all.TextLength() > pane->Capacity()) {
        FailReading(std::make_exception_ptr(TCapacityError(all.TextLength())));
        return nullptr;
    }
    pane->TakeLines(all);
    ReadWhole(*pane);
    return pane;
}

// The next batch through every step before renumbering; none at the end or
// once a step failed.
std::unique_ptr<TPaneLines> TInputSteps::Read()
{
    if (Failed())
        return nullptr;
    try {
        if (m_plan.whole) {
            std::unique_ptr<TPaneLines> pane = Pull();
            if (pane)
                ReadWhole(*pane);
            return pane;
        }
        // The first line with text tells the format; blank batches before
        // it wait.
        while (!m_formatKnown) {
            std::unique_ptr<TPaneLines> next = Pull();
            if (!next) {
                m_formatKnown = true;  // blank to the end: SRT, as the reading of a pane finds
                break;
            }
            if (const std::optional<TInputFormat> format = ChosenFormat(m_input.format, *next)) {
                m_formatKnown = true;
                if (*format != TInputFormat::Srt)
                    return Gathered(std::move(next));
            }
            m_undecided.push_back(std::move(next));
        }
        std::unique_ptr<TPaneLines> batch;
        if (!m_undecided.empty()) {
            batch = std::move(m_undecided.front());
            m_undecided.erase(m_undecided.begin());
        } else {
            batch = Pull();
        }
        if (!batch) {
            if ((!m_joiner && !m_cleaner) || m_stepsFinished)
                return nullptr;
            // What the joining and cleaning held back.
            m_stepsFinished = true;
            return Stepped(nullptr);
        }
        NoteLines(*batch);
        // The pane these lines make must hold them, as read and as shifted.
        const qsizetype capacity = m_plan.capacity;
        m_length += batch->TextLength();
        if (m_length > capacity)
            throw TCapacityError(m_length);
        if (m_input.shift != 0) {
            const qsizetype before = batch->TextLength();
            m_clamped += ShiftTimings(*batch, m_input.shift);
            m_length += batch->TextLength() - before;
            if (m_length > capacity)
                throw TCapacityError(m_length);
        }
        return Stepped(std::move(batch));
    } catch (...) {
        FailReading(std::current_exception());
        return nullptr;
    }
}

// A batch joined and cleaned as the input asks; with none, the lines those
// steps held back.
std::unique_ptr<TPaneLines> TInputSteps::Stepped(std::unique_ptr<TPaneLines> batch)
{
    const bool last = !batch;
    if (m_joiner) {
        auto joined = std::make_unique<TPaneLines>(TPaneLines::kUnlimited);
        last ? m_joiner->Finish(*joined) : m_joiner->Add(*batch, *joined);
        batch = std::move(joined);
    }
    if (m_cleaner) {
        // The joiner's last lines go through the cleaner before it ends.
        auto cleaned = std::make_unique<TPaneLines>(TPaneLines::kUnlimited);
        if (batch)
            m_cleaner->Add(*batch, *cleaned);
        if (last)
            m_cleaner->Finish(*cleaned);
        batch = std::move(cleaned);
    }
    return batch;
}

std::unique_ptr<TPaneLines> TInputSteps::Next()
{
    while (!m_ended) {
        std::unique_ptr<TPaneLines> batch = Read();
        if (batch && batch->Count() == 0)
            continue;  // every line of it waits in the cleaner
        try {
            if (!batch) {
                m_ended = true;
                if (Failed() || !m_plan.renumber || m_plan.whole || m_walkFinished)
                    return nullptr;
                // The lines the walk kept back, renumbered as the text's end.
                m_walkFinished = true;
                batch = std::make_unique<TPaneLines>(TPaneLines::kUnlimited);
                m_walk.Finish(*batch);
            } else if (m_plan.renumber && m_plan.whole) {
                TNullProgress quiet;
                if (RenumberedChanged(*batch, m_plan.renumberPrefix, quiet))
                    m_blocksOfRead = false;
            } else if (m_plan.renumber) {
                m_walk.Walk(*batch);
            }
            // Every line the renumbering adds must fit too, as the pane's
            // own insertions would tell.
            if (m_plan.renumber && !m_plan.whole && m_length + m_walk.Growth() > m_plan.capacity)
                throw TCapacityError(m_length + m_walk.Growth());
        } catch (...) {
            FailRenumbering(std::current_exception());
            m_ended = true;
            return nullptr;
        }
        if (m_plan.timings && !m_timingsOnReading && !m_timingsByStep)
            AppendTimings(*batch, m_timings);
        if (m_plan.timedBlocks && m_plan.whole && !m_blocksOfRead)
            m_blocks = ParseTimedBlocks(*batch);
        return batch;
    }
    return nullptr;
}

std::unique_ptr<TPaneLines> Whole(TBatchSource& source)
{
    std::unique_ptr<TPaneLines> pane = source.Next();
    if (!pane)
        return std::make_unique<TPaneLines>();
    // A text gathered for its format may come with the renumbering's last lines.
    while (std::unique_ptr<TPaneLines> more = source.Next()) {
        for (int i = 0; i < more->Count(); ++i)
            pane->Add(more->Get(i));
    }
    return pane;
}

void TInputSteps::Drain()
{
    if (m_reading && !m_readingIsRoom)
        return;
    // The rest is counted, so that the lack of room tells the whole length.
    const bool counting = m_readingIsRoom && m_roomLength == m_length && m_length > 0;
    while (const std::unique_ptr<TPaneLines> batch = Pull()) {
        if (counting && m_readingIsRoom) {
            m_length += batch->TextLength();
            m_roomLength = m_length;
        }
    }
}
