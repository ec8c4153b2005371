// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TPaneLines.h"

#include <QString>

// LoadOpenedSubtitleFile with a large file cut into parts that are decoded
// at once, on threads of their own: a part begins after a line feed and its
// units go to the place in the store where its bytes begin (UTF-16 never
// needs more units than UTF-8 bytes), so no part waits for another. The
// same lines, failures and texts as LoadOpenedSubtitleFile; a file below
// partsFrom bytes, or one too long for the pane, is read the usual way.
//
// Where this pays: most of a large file's load is the first touch of the
// store's memory, which the system makes ready page by page (see
// bench/README.md).
void LoadOpenedFileInParts(const QString& path, int fd, qint64 size, TPaneLines& pane, int parts, qint64 chunkBytes,
                           qint64 partsFrom = qint64(4) << 20);
