// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Passes.h"
#include "TPaneLines.h"
#include "TextRules.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// Reads the file at path as UTF-8 into the pane: one leading byte-order mark
// is skipped, every NUL is dropped, line ends may be CR LF, CR or LF. Throws
// TFileError or TCapacityError; on any failure the pane is left as it was.
void LoadSubtitleFile(const QString& path, TPaneLines& pane);

// The whole file as it is, with the checks and failure texts of
// LoadSubtitleFile, for a caller that decodes it otherwise.
QByteArray ReadSubtitleFileBytes(const QString& path);

// The same for bytes already read, as a file holds them.
void LoadSubtitleBytes(QByteArray bytes, TPaneLines& pane);

// Writes EF BB BF and every line followed by CR LF (the last one only when the
// pane ends with a line break). The old file is replaced atomically: when
// writing fails it stays as it was. Without replace, an existing file is
// never replaced (TExistsError). Throws TFileError.
void SaveSubtitleFile(const QString& path, const TPaneLines& pane, bool replace = true);

// SaveSubtitleFile for lines that are still being produced: each Hand()
// takes the lines built so far (leaving lines empty), to be written, every
// one followed by CR LF, after those handed before; they are encoded and
// written on threads of their own while the caller builds the next ones.
// Finish() waits for them and replaces the old file. A failure to write is
// thrown by the next Hand() or by Finish(). Destroyed before Finish(), it
// leaves the old file as it was. Throws TFileError.
class TStreamedSave {
public:
    explicit TStreamedSave(const QString& path, bool replace = true);
    ~TStreamedSave();
    TStreamedSave(const TStreamedSave&) = delete;
    TStreamedSave& operator=(const TStreamedSave&) = delete;

    void Hand(TPaneLines& lines);
    void Finish();

private:
    struct TState;
    std::unique_ptr<TState> m_state;
};

// The merge of BuildNewSrt in the given order and colours, without renumbering
// first, saved to the file at path while it goes on (TStreamedSave): the
// merged text is never held whole. Throws TFileError.
void MergeIntoFile(const QString& path, TMergeOrder order, const TPaneLines& richEdit1,
                   const TPaneLines& richEdit2, const TColourSettings& colours, bool replace = true);

// What the command line's merge does with two files: both read as
// LoadSubtitleFile reads them into panes of the given capacity, renumbered
// when renumber is set, and merged into the file at outPath as MergeIntoFile
// does, all at once: the writing starts with the first lines read. Declined,
// with the old file kept, when a file cannot be read, decoded or fitted this
// way (the result says why); then LoadSubtitleFile tells the user. A failure to write is thrown
// (TFileError). pieceBytes is how much of a file is read at a time; replace
// is SaveSubtitleFile's.
// When timings is given, it gets the timings of both files' timing lines
// in file order, read on the way (for telling how well they pair).
struct TFileTimings {
    std::vector<TTiming> of[2];
};
// Why the merge at once did not merge (the usual way then tells the user
// with its own message), or that it did.
enum class TAtOnce { Merged, CannotOpen, IllFormed, OverCapacity, Changed, NoThread };
struct TAtOnceResult {
    TAtOnce why;
    explicit operator bool() const { return why == TAtOnce::Merged; }
};
TAtOnceResult MergeFilesAtOnce(const QString& path1, const QString& path2, bool renumber, const QString& outPath,
                      TMergeOrder order, const TColourSettings& colours,
                      qsizetype capacity = TPaneLines::kDefaultCapacity, qint64 pieceBytes = qint64(256) << 10,
                      TFileTimings* timings = nullptr, bool replace = true);

// The bytes SaveSubtitleFile writes for the pane.
QByteArray SubtitleBytes(const TPaneLines& pane);

// Appends lines next, next + 1, ... in UTF-8, each followed by lineBreak (the
// last one only when the pane ends with a line break), until out holds at
// least limit bytes or the pane is done; moves next on. An unpaired
// surrogate becomes U+FFFD.
void AppendPaneUtf8(QByteArray& out, const TPaneLines& pane, int& next, qsizetype limit, QByteArrayView lineBreak);

// Sets text typed into a pane, given in UTF-8, with the line rule of
// SetUserText; every U+0000 is removed, and ill-formed bytes become U+FFFD.
void SetUserTextUtf8(TPaneLines& pane, const char* bytes, qsizetype size);

// Strict UTF-8 to UTF-16 with every U+0000 removed; nothing for ill-formed input.
std::optional<QString> DecodeUtf8DroppingNul(const char* bytes, qsizetype size);

inline const QString kDecodeFailure =
    QStringLiteral("No mapping for the Unicode character exists in the target multi-byte code page");
