// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Commands.h"
#include "Failures.h"
#include "LineSink.h"

#include <QString>

#include <memory>

// Where a command's output goes, and how a failure to write it is told.

// Runs a step of writing the output out, telling its failure as one of it.
template <class TStep>
void Written(const QString& out, TStep&& step)
{
    Named(out == kStandardStream ? kStandardOutputName : out, step);
}

// Where the output goes: standard output, or a durable file that replaces
// the old one once complete (an existing one only when force is given).
std::unique_ptr<TLineSink> OpenSink(const QString& out, bool force, const TTextForm& form, bool writeBehind,
                                    int encoders = 2, bool writeApart = true);
