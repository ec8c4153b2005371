// SPDX-License-Identifier: GPL-3.0-or-later
#include "Outputs.h"

#include "WriteBehind.h"

#include <unistd.h>

// Picks the encoding sink by the output's name and, if asked, gives it to a write-behind wrapper.
std::unique_ptr<TLineSink> OpenSink(const QString& out, bool force, const TTextForm& form, bool writeBehind,
                                    int encoders, bool writeApart)
{
    std::unique_ptr<TEncodedSink> sink;
    // Opening counts as writing, so a constructor that throws is told as this output's failure.
    Written(out, [&] {
        if (out == kStandardStream)
            sink = std::make_unique<TStreamSink>(STDOUT_FILENO, form);
        else
            sink = std::make_unique<TFileSink>(out, force, form);
    });
    if (writeBehind)
        return std::make_unique<TWriteBehind>(std::move(sink), encoders, writeApart);
    return sink;
}
