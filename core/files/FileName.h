// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// A file name is the bytes the system gives. Bytes that are not UTF-8 each
// become a code point of their own, U+DC00 + byte (an unpaired surrogate,
// which no well-formed text holds), and go back to that byte: so any name
// read from a command line or a folder opens the very file it named, and
// shows with U+FFFD in messages.
QString DecodeFileName(QByteArrayView bytes);
QByteArray EncodeFileName(const QString& name);

// The path made absolute against the current folder and cleaned ("./",
// "..", doubled slashes), as an open dialog gives it; empty stays empty.
QString AbsolutePath(const QString& path);
