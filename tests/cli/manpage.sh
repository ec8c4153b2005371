#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The manual page renders what the reader must type: backslashes and paths
# that roff would otherwise eat or run together.
set -u
page=$(MANWIDTH=100 man -l "$1" 2>/dev/null | col -b | tr -s " \t\n" "   ")
failed=0
for text in '{\an8}' 'OUTDIR/<name of the SRT1 file> (named' '--timing N' '--strip-fonts' '--no-sdh' '--lang1 LANG'; do
    if ! grep -qF -- "$text" <<<"$page"; then
        echo "the manual page does not show '$text'"
        failed=1
    fi
done
exit $failed
