// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <exception>

// Failures travel as exceptions that carry the text shown to the user.
// The core throws them and never catches them; the command that runs decides.
//
// The texts of the failures that the window has always told ("RichEdit
// line insertion error", "No mapping for the Unicode character exists in
// the target multi-byte code page", "Failed to Save Stream", "The
// specified file was not found", "Cannot open file ...") are the words
// its users know from the program it grew out of, and stay word for word,
// however odd they read: users and scripts look for them. The command
// line adds what they leave out (the file, the length, the system's
// reason) around them, never in them.
class TError : public std::exception {
public:
    explicit TError(QString description) : m_description(std::move(description)), m_utf8(m_description.toUtf8()) {}

    const QString& Description() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_description;
    QByteArray m_utf8;
};

// A file could not be read or written.
class TFileError : public TError {
public:
    using TError::TError;
};

// Writing the file failed; the system's errno says why (a full disk).
class TWriteError : public TFileError {
public:
    explicit TWriteError(int error) : TFileError(QStringLiteral("Failed to Save Stream")), m_errno(error) {}
    int Errno() const { return m_errno; }

private:
    int m_errno;
};

// The file changed while it was read: what was read is neither the old
// file nor the new one.
class TChangedError : public TFileError {
public:
    using TFileError::TFileError;
};

// Bytes that are not text in the encoding read.
inline const QString kDecodeFailure =
    QStringLiteral("No mapping for the Unicode character exists in the target multi-byte code page");
class TDecodeError : public TFileError {
public:
    TDecodeError() : TFileError(kDecodeFailure) {}
};

// A pane cannot take more text; length, where known, is the text's own,
// in the characters a pane counts (UTF-16 units).
class TCapacityError : public TError {
public:
    explicit TCapacityError(qint64 length = -1)
        : TError(QStringLiteral("RichEdit line insertion error")), m_length(length)
    {
    }
    qint64 Length() const { return m_length; }

private:
    qint64 m_length;
};

// A programming error: a caller broke a rule of the code it called. Told
// as such, never with a text users know, so it cannot pass for a bad file.
class TInternalError : public TError {
public:
    explicit TInternalError(const QString& what) : TError(QStringLiteral("Internal error: ") + what) {}
};
