// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TPaneLines.h"

#include <QByteArray>
#include <QString>

// How the command line reads an input: strict UTF-8 as the window does, a
// code page by name, or "auto" (byte-order mark, else UTF-8 when the bytes
// are well-formed, else what uchardet finds).
inline const QString kUtf8 = QStringLiteral("utf-8");
inline const QString kAutoEncoding = QStringLiteral("auto");

// Whether name is utf-8, auto or a code page Qt can decode; names whose
// meaning depends on the machine ("locale") are not.
bool IsKnownEncoding(const QString& name);
// The name as the program uses it: every spelling of UTF-8 ("UTF_8", "utf 8")
// is kUtf8, the strict reading.
QString EncodingName(const QString& name);

// Loads bytes as a file holds them into pane as LoadSubtitleBytes does,
// decoded from encoding; name is what messages call them, option the option
// to give when auto finds nothing. Throws TError; the pane is left as it was
// on any failure.
void LoadEncodedBytes(QByteArray bytes, const QString& name, const QString& encoding, const QString& option,
                      TPaneLines& pane);
