// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

// How the command line words and prints what it tells: counted nouns, names
// made harmless for a terminal, and the lines on standard error.

// "1 subtitle" or "N subtitles", and so of any noun that takes an s.
// A count with its thousands grouped: "12,345".
QString Grouped(qint64 count);
QString Counted(qint64 count, const char* noun);
QString Subtitles(qint64 count);
// "was" or "were", as count asks.
QString Was(qint64 count);

// The text as a terminal shows it harmlessly: control characters as \xNN
// (a newline as \n), the bytes of a name that are not UTF-8 as \xNN.
QString Printable(const QString& text);
// One line on standard error, made printable.
void PrintErr(const QString& text);

// Runs command, telling whatever failure ends it; the exit status.
int Reported(const std::function<void()>& command);
