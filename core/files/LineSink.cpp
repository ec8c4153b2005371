// SPDX-License-Identifier: GPL-3.0-or-later
#include "LineSink.h"

#include "FileAccess.h"

#include <limits>

#include <fcntl.h>

void TEncodedSink::Mark()
{
    if (m_marked)
        return;
    m_marked = true;
    if (!m_form.mark.isEmpty())
        WriteBytes(m_form.mark.data(), m_form.mark.size());
}

void TEncodedSink::Write(const TPaneLines& lines)
{
    Mark();
    // A bounded piece at a time, so that the bytes are never held whole.
    int next = 0;
    while (next < lines.Count()) {
        m_bytes.resize(0);
        AppendPaneUtf8(m_bytes, lines, next, m_chunkBytes, m_form.lineBreak);
        WriteBytes(m_bytes.constData(), m_bytes.size());
    }
    if (m_bytes.capacity() > 4 * m_chunkBytes)
        m_bytes = QByteArray();  // one long line is not kept for the next batches
}

void TEncodedSink::Encode(const TPaneLines& lines, QByteArray& bytes) const
{
    bytes.resize(0);
    int next = 0;
    AppendPaneUtf8(bytes, lines, next, std::numeric_limits<qsizetype>::max(), m_form.lineBreak);
}

void TEncodedSink::WriteEncoded(const QByteArray& bytes)
{
    Mark();
    WriteBytes(bytes.constData(), bytes.size());
}

void TEncodedSink::Hand(TPaneLines& lines)
{
    Write(lines);
    lines.Clear();
}

void TEncodedSink::Finish()
{
    Mark();  // an empty text too is a file of its form
    Complete();
}

TFileSink::TFileSink(const QString& path, bool replace, const TTextForm& form, qsizetype chunkBytes)
    : TEncodedSink(form, chunkBytes), m_file(path, replace)
{
}

void TFileSink::WriteBytes(const char* data, qsizetype size)
{
    WriteAt(m_file.Fd(), data, size, m_end);
#ifdef SYNC_FILE_RANGE_WRITE
    // Put on its way to the disk at once: the sync at the end then has
    // less to wait for.
    ::sync_file_range(m_file.Fd(), m_end, size, SYNC_FILE_RANGE_WRITE);
#endif
    m_end += size;
}

void TFileSink::Complete()
{
    if (!SyncData(m_file.Fd()))
        ThrowWriteFailed();
    m_file.Commit();
}

void TStreamSink::WriteBytes(const char* data, qsizetype size)
{
    WriteAll(m_fd, data, size);
}
