// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Installs handlers of every signal that ends the program (SIGINT, SIGTERM,
// SIGHUP, SIGPIPE, SIGUSR1, SIGALRM, ...) that remove the named temporary
// files of saves under way (TAtomicFile tells them) and then end the
// program by that signal, as it would have ended without them.
void RemoveTemporaryFilesOnSignals();
