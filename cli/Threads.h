// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

// The one door through which the command line starts threads.
//
// Runs task(0) ... task(count - 1), each on a thread of its own but the
// last, which runs on the caller's thread, and returns once all have ended.
// An exception a task throws is carried back and rethrown here (the first
// one, when several fail). Where no thread can be had, the tasks left run
// on the caller's thread, one after another: callers must not make one
// task wait for another.
void RunTasks(int count, const std::function<void(int)>& task);
