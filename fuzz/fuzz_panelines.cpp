// TPaneLines against a plain vector with the same index rules, under random
// operation sequences: same lines, same flag, same count after every step.

#include "Errors.h"
#include "FuzzChecks.h"
#include "TModelLines.h"

#include <algorithm>


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const qsizetype capacity = 64;
    TPaneLines pane(capacity);
    TModelLines model{{}, true, capacity};
    for (size_t at = 0; at + 2 < size; at += 3) {
        const int op = data[at] % 8;
        const int index = int(data[at + 1] % 16) - 2;
        const int other = int(data[at + 2] % 16) - 2;
        const QString s = data[at + 2] % 5 == 0 ? QString() : QString(int(data[at + 2] % 7), QChar(u'a' + data[at + 2] % 26));
        switch (op) {
        case 0:
            pane.Put(index, s);
            model.Put(index, s);
            break;
        case 1:
        case 2: {
            bool threw = false;
            try {
                pane.Insert(index, s);
            } catch (const TCapacityError&) {
                threw = true;
            }
            FUZZ_CHECK(model.Insert(index, s) == !threw);
            break;
        }
        case 4: {
            // A view of one of the list's own lines goes back into it.
            const QString copy = model.Get(other);
            pane.Put(index, pane.Get(other));
            model.Put(index, copy);
            break;
        }
        case 3: {
            bool threw = false;
            try {
                pane.Add(s);
            } catch (const TCapacityError&) {
                threw = true;
            }
            FUZZ_CHECK(model.Add(s) == !threw);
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
                const int keepFrom = data[at + 2] % 3;
                const int keepLength = data[at + 2] % 5;
                const QString copy = model.Get(other);
                pane.RewriteLine(index, keepFrom, keepLength, {QStringView(s), pane.Get(other)});
                if (index >= 0 && index < model.Count()) {
                    const QString& line = model.lines[size_t(index)];
                    const int from = std::min(keepFrom, int(line.size()));
                    const int length = std::min(keepLength, int(line.size()) - from);
                    model.Put(index, line.mid(from, length) + s + copy);
                }
            }
            break;
        }
        FUZZ_CHECK(pane.Count() == model.Count());
        FUZZ_CHECK(pane.EndsWithLineBreak() == model.endsWithBreak);
        FUZZ_CHECK(pane.TextLength() == model.Length());
        for (int i = 0; i < model.Count(); ++i)
            FUZZ_CHECK(pane.Get(i) == model.lines[size_t(i)]);
    }
    CheckPaneInvariant(pane, false);
    return 0;
}
