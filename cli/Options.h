// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Commands.h"

#include <QString>
#include <QStringList>

// The command line's arguments as a request: every option is declared once,
// here, and serves the parsing, the usage and the help alike.

struct TCommandLine {
    enum class TKind { Help, Version, Usage, Merge, MergeDir, Repair, Cards };
    TKind kind = TKind::Usage;
    QString text;     // Usage: what is wrong; Help: the command asked about, if any
    QString command;  // the command named (merge, merge-dir, renumber, join), if one is
    TMergeRequest merge;
    TMergeDirRequest mergeDir;
    TRepairRequest repair;
    TCardsRequest cards;
};

// What the arguments (the program's name first, as the system gave them)
// ask for. Paths are made absolute; a folder given as OUTDIR or twice is
// looked at, as those are wrong usage.
TCommandLine ParseCommandLine(const QStringList& arguments);

// What a usage error adds after its own line: the command's usage in one
// line and where to find every option (of all commands when none is named).
QString ShortUsage(const QString& command);
// The help of the command (empty: of all) on standard output.
void PrintHelp(const QString& command);
