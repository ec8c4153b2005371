// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PairByTime.h"
#include "TextRules.h"

#include <QString>
#include <QStringList>

#include <vector>

// What a merge tells on standard error of its inputs and its pairing.

inline const QString kInputNames[2] = {QStringLiteral("SRT1"), QStringLiteral("SRT2")};

// The lines of an input that look like timing lines but are not.
void WarnAboutMalformed(const std::vector<int>& malformed, const QString& name, QStringList& notes);
// What pairing by time could not read as it stands in a file.
void WarnAboutTimedBlocks(const TTimedBlocks& parsed, const std::vector<int>& malformed, const QString& name,
                          QStringList& notes);
// Times put past the latest a timing line holds.
void WarnAboutClamped(int clamped, const QString& name, QStringList& notes);
// What an input holds that the merge will show as it stands, or not at all.
void WarnAboutInput(const QString& name, qint64 fonts, bool timed, bool byNumber, QStringList& notes);
// When pairing by number looks wrong for these files.
void WarnAboutNumberPairing(const std::vector<TTiming>& lead, const std::vector<TTiming>& follow,
                            const QString& leadName, const QString& followName, QStringList& notes);
