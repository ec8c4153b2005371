// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AtomicFile.h"
#include "SubtitleSave.h"
#include "TPaneLines.h"

#include <QByteArray>
#include <QString>

// Where lines go, in order.
class TLineSink {
public:
    TLineSink() = default;
    virtual ~TLineSink() = default;
    TLineSink(const TLineSink&) = delete;
    TLineSink& operator=(const TLineSink&) = delete;

    // The lines go after those handed before; lines is left empty.
    virtual void Hand(TPaneLines& lines) = 0;
    // Everything handed is where it goes: a file replaces the old one. A
    // file sink destroyed before Finish leaves the old file as it was.
    virtual void Finish() = 0;
};

// Lines as the bytes of a text form: its byte-order mark once, first, and
// each line followed by its line break (the last line of a batch only when
// the batch ends with a line break); encoded and written about chunkBytes
// at a time, so that they are never held whole.
class TEncodedSink : public TLineSink {
public:
    explicit TEncodedSink(const TTextForm& form, qsizetype chunkBytes = kSaveChunkBytes)
        : m_form(form), m_chunkBytes(chunkBytes)
    {
    }
    // The lines written after those before; they stay as they are.
    void Write(const TPaneLines& lines);
    void Hand(TPaneLines& lines) override;
    void Finish() override;

    // Write in two halves, for a caller that encodes some lines while the
    // bytes of the ones before are written: the bytes of the lines, which
    // touches nothing of the sink (several threads may encode at once), and
    // their writing, after the mark for the first ones.
    void Encode(const TPaneLines& lines, QByteArray& bytes) const;
    void WriteEncoded(const QByteArray& bytes);

protected:
    virtual void WriteBytes(const char* data, qsizetype size) = 0;
    virtual void Complete() = 0;

private:
    void Mark();
    TTextForm m_form;
    qsizetype m_chunkBytes;
    bool m_marked = false;
    QByteArray m_bytes;  // scratch, kept for the next lines
};

// Into a file that replaces the old one once complete (TAtomicFile): its
// data synced explicitly, and a failed sync fails the save, since the system
// tells a lost write to one sync only. Throws TFileError (TExistsError
// without replace).
class TFileSink : public TEncodedSink {
public:
    TFileSink(const QString& path, bool replace, const TTextForm& form = kSubtitleForm,
              qsizetype chunkBytes = kSaveChunkBytes);

private:
    void WriteBytes(const char* data, qsizetype size) override;
    void Complete() override;
    TAtomicFile m_file;
    qint64 m_end = 0;
};

// Into an open descriptor, such as standard output.
class TStreamSink : public TEncodedSink {
public:
    explicit TStreamSink(int fd, const TTextForm& form = kSubtitleForm) : TEncodedSink(form), m_fd(fd) {}

private:
    void WriteBytes(const char* data, qsizetype size) override;
    void Complete() override {}
    int m_fd;
};
