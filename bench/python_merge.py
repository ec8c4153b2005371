#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A plain Python merge of two SRT files, for comparison with srtpair-cli.

The same work as `srtpair-cli merge SRT1 SRT2 -o OUT`: read both files as
UTF-8, renumber the blocks of each, pair blocks by number and write the
plain form (number, lead timing, lead text, follow text, blank line) as
UTF-8 with a byte-order mark and CR LF line ends.
"""
import sys

CTL = "".join(chr(c) for c in range(33))


def read_lines(path):
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    text = data.decode("utf-8").replace("\0", "")
    return text.replace("\r\n", "\n").replace("\r", "\n").split("\n")[: -1 if text.endswith(("\n", "\r")) else None]


def renumber(lines):
    out, number, previous_blank = [], 1, True
    for line in lines:
        blank = not line.strip(CTL)
        if blank and previous_blank:
            continue
        if not blank and previous_blank:
            out.append(str(number))
            number += 1
        else:
            out.append(line)
        previous_blank = blank
    return out


def merge(lead, follow):
    out, n, li, fi = [], 1, 0, 0
    while li < len(lead) and 0 <= fi < len(follow):
        if lead[li].strip(CTL) != str(n):
            li += 1
            continue
        out.append(str(n))
        li += 1
        out.append(lead[li].strip(CTL) if li < len(lead) else "")
        li += 1
        while li < len(lead) and lead[li].strip(CTL):
            out.append(lead[li].strip(CTL))
            li += 1
        key = str(n)
        while fi < len(follow) and follow[fi].strip(CTL) != key:
            fi += 1
        if fi == len(follow):
            fi = -1
        else:
            fi += 2
            nxt = str(n + 1)
            while fi < len(follow):
                line = follow[fi].strip(CTL)
                if not line or line == nxt:
                    break
                out.append(line)
                fi += 1
        out.append("")
        n += 1
    return out


def main():
    srt1, srt2, out = sys.argv[1], sys.argv[2], sys.argv[3]
    lines = merge(renumber(read_lines(srt1)), renumber(read_lines(srt2)))
    with open(out, "wb") as f:
        f.write(b"\xef\xbb\xbf" + "".join(line + "\r\n" for line in lines).encode("utf-8"))


if __name__ == "__main__":
    main()
