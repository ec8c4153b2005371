// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TPaneLines.h"

#include <QString>

// A subtitle file as the window opens it: SRT as it stands, WebVTT and
// ASS/SSA (told by the content, as the command line tells them) read as
// the SRT blocks the command line reads them as.

// Loads path into pane. The pane is left as it was when the file cannot be
// read, does not fit, or (being WebVTT or ASS) gives no subtitle.
void LoadSubtitleFileAsSrt(const QString& path, TPaneLines& pane);
