// SPDX-License-Identifier: GPL-3.0-or-later
// srtpair-merge-threads WHICH SRT1 SRT2 OUT: the command line's merge by
// number, as srtpair-cli merge SRT1 SRT2 -o OUT -f -q runs it, in a process
// of its own, with some of its threads left out, so that a benchmark shows
// what each buys where the first touch of memory counts. WHICH: all,
// no-read-ahead, no-decode-ahead (each input read ahead, its decoding on
// the same thread as its steps), no-write-behind, one-encoder (the output encoded
// on one thread, written on another), one-writer (encoded and written on
// one thread) or one-thread.

#include "Commands.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <malloc.h>

int main(int argc, char** argv)
{
    const QByteArray extra = argc >= 6 ? argv[5] : "";
    if (argc < 5 || argc > 6 || (argc == 6 && extra != "--warnings" && extra != "--clean")) {
        std::fprintf(stderr,
                     "usage: srtpair-merge-threads all|no-read-ahead|no-decode-ahead|no-write-behind|one-encoder|one-writer|"
                     "one-thread "
                     "SRT1 SRT2 OUT [--warnings|--clean]\n");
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
    TMergeRequest request;
    for (int k = 0; k < 2; ++k)
        request.inputs[k].path = QString::fromLocal8Bit(argv[2 + k]);
    request.out = QString::fromLocal8Bit(argv[4]);
    request.force = true;
    request.quiet = extra.isEmpty();
    for (int k = 0; k < 2 && extra == "--clean"; ++k)
        request.inputs[k].cleaning = {true, true};
    try {
        QStringList notes;
        MergeCommand(request, tuning, notes);
    } catch (const TError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
