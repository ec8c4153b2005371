// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringView>

// Where a pass shows how far it has got: the status line in the window.
// The number comes apart from its prefix so that a host that repaints only
// now and then need not format a text for every line.
class TProgress {
public:
    virtual ~TProgress() = default;
    virtual void Progress(QStringView prefix, qint64 number) = 0;
};

// Progress that goes nowhere.
class TNullProgress : public TProgress {
public:
    void Progress(QStringView, qint64) override {}
};
