// SPDX-License-Identifier: GPL-3.0-or-later
// Two TPaneLines against plain vectors with the same index rules, under
// random operation sequences that also hand lines from one list to the other
// (copied or shared): same lines, same flag, same count after every step.

#include "Errors.h"
#include "FuzzChecks.h"
#include "TModelLines.h"

#include <algorithm>

namespace {

// Replays the input as three-byte steps on two pairs, each a TPaneLines beside its TModelLines:
// the first byte picks the operation and the list it changes, the other two give indexes, lengths
// and text. The same change goes to pane and model, and a capacity error from the one has to match
// a false from the other. Both pairs are compared after each step, not just the changed one, so an
// edit that leaks into the other list through shared text is caught at once.
void CheckSame(const TPaneLines& pane, const TModelLines& model)
{
    FUZZ_CHECK(pane.Count() == model.Count());
    FUZZ_CHECK(pane.EndsWithLineBreak() == model.endsWithBreak);
    FUZZ_CHECK(pane.TextLength() == model.Length());
    for (int i = 0; i < model.Count(); ++i)
        FUZZ_CHECK(pane.Get(i) == model.lines[size_t(i)]);
}

// Only a capacity error counts as a refusal; any other exception passes through and ends the run.
template <class Operation>
bool Throws(Operation&& operation)
{
    try {
        operation();
    } catch (const TCapacityError&) {
        return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const qsizetype capacity = 64;
    TPaneLines panes[2] = {TPaneLines(capacity), TPaneLines(capacity)};
    TModelLines models[2] = {{{}, true, capacity}, {{}, true, capacity}};
    // One or two bytes left over at the end make no step.
    for (size_t at = 0; at + 2 < size; at += 3) {
        const int op = data[at] % 10;
        const int which = (data[at] / 10) % 2;
        TPaneLines& pane = panes[which];
        TModelLines& model = models[which];
        const TPaneLines& source = panes[1 - which];
        const TModelLines& sourceModel = models[1 - which];
        // Runs from -2 to 13, so indexes before the first line and past the last are tried too.
        const int index = int(data[at + 1] % 16) - 2;
        const int other = int(data[at + 2] % 16) - 2;
        const int keepFrom = data[at + 2] % 3;
        const int keepLength = data[at + 2] % 5;
        // The byte that gives the second index also gives the text: 10 gives a null string, 7 an
        // empty one, 8 the single letter "i".
        const QString s =
            data[at + 2] % 5 == 0 ? QString() : QString(int(data[at + 2] % 7), QChar(u'a' + data[at + 2] % 26));
        switch (op) {
        case 0:
            pane.Put(index, s);
            model.Put(index, s);
            break;
        case 1:
        case 2: {
            const bool threw = Throws([&] { pane.Insert(index, s); });
            // The model is changed inside the check, which works because FUZZ_CHECK evaluates its
            // condition in every build, unlike assert.
            FUZZ_CHECK(model.Insert(index, s) == !threw);
            break;
        }
        case 3: {
            const bool threw = Throws([&] { pane.Add(s); });
            FUZZ_CHECK(model.Add(s) == !threw);
            break;
        }
        case 4: {
            // A view of one of the list's own lines goes back into it.
            const QString copy = model.Get(other);
            pane.Put(index, pane.Get(other));
            model.Put(index, copy);
            break;
        }
        case 5:
        case 6:
            pane.Delete(index);
            model.Delete(index);
            break;
        case 7:
            if (data[at + 1] == 0xFF) {
                pane.Clear();
                model.lines.clear();
                model.endsWithBreak = true;
            } else {
                const QString copy = model.Get(other);
                pane.RewriteLine(index, keepFrom, keepLength, {QStringView(s), pane.Get(other)});
                // An index out of range must leave the pane as it was, so the model is not
                // touched.
                if (index >= 0 && index < model.Count()) {
                    const QString& line = model.lines[size_t(index)];
                    const int from = std::min(keepFrom, int(line.size()));
                    // The kept part is cut to the line: byte 14 asks for 4 characters from 2, and
                    // a line of 3 gives 1.
                    const int length = std::min(keepLength, int(line.size()) - from);
                    model.Put(index, line.mid(from, length) + s + copy);
                }
            }
            break;
        case 8: {
            // A line of the other list, or a part of it, shared.
            const QStringView whole = source.Get(other);
            const qsizetype from = std::min<qsizetype>(keepFrom, whole.size());
            const QStringView part =
                data[at + 1] % 2 ? whole : whole.sliced(from, std::min<qsizetype>(keepLength, whole.size() - from));
            const QString copy = part.toString();
            const bool threw = Throws([&] { pane.AddShared(source, part); });
            FUZZ_CHECK(model.Add(copy) == !threw);
            break;
        }
        case 9: {
            // The other list's line put here, or this list made of it.
            const QString copy = sourceModel.Get(other);
            if (data[at + 1] % 2) {
                pane.Put(index, source.Get(other));
                model.Put(index, copy);
            } else {
                const bool threw = Throws([&] { pane.SetText(source.Get(other)); });
                TModelLines fresh{{}, true, capacity};
                // Empty text makes no line at all, while Add would append a blank one.
                if (!copy.isEmpty())
                    FUZZ_CHECK(fresh.Add(copy) == !threw);
                if (threw) {
                    model.lines.clear();  // SetText keeps only the lines that fit: none here
                    model.endsWithBreak = true;
                } else {
                    model = fresh;
                }
            }
            break;
        }
        }
        CheckSame(panes[0], models[0]);
        CheckSame(panes[1], models[1]);
    }
    // Capacity is not held here, as Put and RewriteLine may have taken a list past 64.
    CheckPaneInvariant(panes[0], false);
    CheckPaneInvariant(panes[1], false);
    return 0;
}
