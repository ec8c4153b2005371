// SPDX-License-Identifier: GPL-3.0-or-later
// renumber and join: one repair of one input.
#include "Commands.h"

#include "Inputs.h"
#include "MergeWarnings.h"
#include "Messages.h"
#include "Outputs.h"

// Gathers the whole repaired pane before opening the output, so a failure in reading or
// renumbering ends the run with the output untouched.
int RunRepair(const TRepairRequest& request)
{
    return Reported([&] {
        TInput input = request.input;
        // The two repairs exclude each other: renumber true gives join false, and the reverse.
        input.join = !request.renumber;
        TInputPlan plan;
        plan.renumber = request.renumber;
        plan.whole = true;
        plan.renumberPrefix = kRenumberPrefix1;
        TInputSteps steps(input, plan);
        const std::unique_ptr<TPaneLines> pane = Whole(steps);
        steps.Drain();
        if (steps.Reading())
            std::rethrow_exception(steps.Reading());
        QStringList notes = steps.Notes();
        WarnAboutClamped(steps.Clamped(), QStringLiteral("IN"), notes);
        for (const QString& note : notes)
            PrintErr(QStringLiteral("srtpair-cli: ") + note);
        // Thrown only after the notes are printed, so they are told even when renumbering fails; a
        // reading failure is thrown before them.
        if (steps.Renumbering())
            std::rethrow_exception(steps.Renumbering());
        const std::unique_ptr<TLineSink> sink = OpenSink(request.out, request.force, kSubtitleForm, false);
        Written(request.out, [&] {
            sink->Hand(*pane);
            sink->Finish();
        });
    });
}
