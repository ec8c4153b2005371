// SPDX-License-Identifier: GPL-3.0-or-later
#include "OptionTable.h"

// Builds the one option table on first call and shares it.
const TOptions& Options()
{
    static const TOptions options;
    return options;
}
