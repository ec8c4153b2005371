// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TPaneLines.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The saver: a pane into a durable file.

// Writes EF BB BF and every line followed by CR LF (the last one only when the
// pane ends with a line break). The old file is replaced atomically: when
// writing fails it stays as it was. Without replace, an existing file is
// never replaced (TExistsError). Throws TFileError. The bytes are encoded
// and written about chunkBytes at a time, so they are never held whole.
inline constexpr qsizetype kSaveChunkBytes = qsizetype(1) << 20;
// What comes before a file's lines and after each: SRT and ASS files take a
// byte-order mark and CR LF, WebVTT neither a mark nor CR.
struct TTextForm {
    QByteArrayView mark;
    QByteArrayView lineBreak;
};
inline constexpr TTextForm kSubtitleForm{"\xEF\xBB\xBF", "\r\n"};
// UTF-8 without a mark, LF line ends: what browsers and Anki read best.
inline constexpr TTextForm kUnmarkedForm{"", "\n"};
void SaveSubtitleFile(const QString& path, const TPaneLines& pane, bool replace = true,
                      qsizetype chunkBytes = kSaveChunkBytes, const TTextForm& form = kSubtitleForm);

// Appends lines next, next + 1, ... in UTF-8, each followed by lineBreak (the
// last one only when the pane ends with a line break), until out holds at
// least limit bytes or the pane is done; moves next on. An unpaired
// surrogate becomes U+FFFD.
void AppendPaneUtf8(QByteArray& out, const TPaneLines& pane, int& next, qsizetype limit, QByteArrayView lineBreak);

// Syncs the data written to fd: false when the system tells a lost write.
bool SyncData(int fd);
