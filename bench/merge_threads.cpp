// SPDX-License-Identifier: GPL-3.0-or-later
// srtpair-merge-threads WHICH SRT1 SRT2 OUT [EXTRA...]: the command line's
// merge by number, as srtpair-cli merge SRT1 SRT2 -o OUT -f -q runs it, in a
// process of its own, with some of its threads left out, so that a benchmark
// shows what each buys where the first touch of memory counts. WHICH: all,
// no-read-ahead, no-decode-ahead (each input read ahead, its decoding on the
// same thread as its steps), no-write-behind, one-encoder (the output
// encoded on one thread, written on another), one-writer (encoded and
// written on one thread), no-format-behind (ASS and WebVTT written from the
// pairs on the merge's thread), no-look-and-find (a whole input looked at
// for the warnings, then searched for its blocks) or one-thread. EXTRA:
// --warnings runs it as
// srtpair-cli does without -q (each line read is looked at for the
// warnings, the timings kept), --clean with --strip-fonts --no-sdh too,
// --ass and --vtt write that format, --time pairs by time.

#include "Commands.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <malloc.h>

int main(int argc, char** argv)
{
    QByteArrayList extras;
    for (int k = 5; k < argc; ++k)
        extras << argv[k];
    bool known = argc >= 5;
    for (const QByteArray& extra : extras)
        known &= extra == "--warnings" || extra == "--clean" || extra == "--ass" || extra == "--vtt" || extra == "--time";
    if (!known) {
        std::fprintf(stderr,
                     "usage: srtpair-merge-threads all|no-read-ahead|no-decode-ahead|no-write-behind|one-encoder|"
                     "one-writer|no-format-behind|no-look-and-find|one-thread SRT1 SRT2 OUT [--warnings] [--clean] "
                     "[--ass|--vtt] [--time]\n");
        return 2;
    }
    // As srtpair-cli sets its allocator.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 64 << 20);
    const QByteArray which = argv[1];
    TMergeTuning tuning;
    tuning.readAhead = which != "no-read-ahead" && which != "one-thread";
    tuning.decodeAhead = which != "no-decode-ahead";
    tuning.writeBehind = which != "no-write-behind" && which != "one-thread";
    tuning.writeApart = which != "one-writer";
    tuning.encoders = which == "one-encoder" ? 1 : tuning.encoders;
    tuning.formatBehind = which != "no-format-behind";
    tuning.lookAndFind = which != "no-look-and-find";
    TMergeRequest request;
    for (int k = 0; k < 2; ++k)
        request.inputs[k].path = QString::fromLocal8Bit(argv[2 + k]);
    request.out = QString::fromLocal8Bit(argv[4]);
    request.force = true;
    request.quiet = !extras.contains("--warnings") && !extras.contains("--clean");
    for (int k = 0; k < 2 && extras.contains("--clean"); ++k)
        request.inputs[k].cleaning = {true, true};
    request.byTime = extras.contains("--time");
    request.format = extras.contains("--ass") ? TOutputFormat::Ass
        : extras.contains("--vtt")            ? TOutputFormat::WebVtt
                                              : TOutputFormat::Srt;
    try {
        QStringList notes;
        MergeCommand(request, tuning, notes);
    } catch (const TError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
