// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ColorText.h"

#include <QString>
#include <QStringList>

#include <optional>

// The values options take, read from their text: none where it is wrong.

// "A,B" as the names of styles.
QStringList Styles(const QString& names);

// Seconds such as "-2.5" or "+0.300" in milliseconds.
std::optional<qint64> ParseSeconds(const QString& text);

// RRGGBB (red, green, blue), with or without "#", either case.
std::optional<TColorValue> ParseRgb(const QString& text);
