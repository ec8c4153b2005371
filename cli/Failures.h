// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AtomicFile.h"
#include "Errors.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

// How the commands tell a failure: the file it concerns, a hint where there
// is one, and the lines written on standard error.

// A failure and the file it concerns, with a hint where there is one. The
// failure itself is kept, so that it is still told apart by its type.
class TNamedError : public TError {
public:
    TNamedError(QString file, const TError& error, QString hint = {}, std::exception_ptr cause = {})
        : TError(error.Description()), m_file(std::move(file)), m_hint(std::move(hint)), m_cause(std::move(cause))
    {
    }
    const QString& File() const { return m_file; }
    const QString& Hint() const { return m_hint; }
    // Whether the failure named is a T (a TChangedError, a TWriteError, ...).
    template <class T>
    bool Is() const
    {
        try {
            if (m_cause)
                std::rethrow_exception(m_cause);
        } catch (const T&) {
            return true;
        } catch (...) {
        }
        return false;
    }

private:
    QString m_file;
    QString m_hint;
    std::exception_ptr m_cause;
};

// What the user asked cannot be done with these inputs (a style the file
// does not have): told as wrong usage, not named after a file.
class TUsageError : public TError {
public:
    using TError::TError;
};

// A failure whose text names its input already.
class TToldError : public TError {
public:
    using TError::TError;
};

inline const QString kStandardOutputName = QStringLiteral("standard output");

// The failure as one of file: a TError not named yet gets the file (and
// the hint); any other stays as it is (TExistsError names its file itself).
std::exception_ptr NamedAfter(const QString& file, const std::exception_ptr& failure, const QString& hint = {});

// Runs step, telling its failure as one of file.
template <class TStep>
void Named(const QString& file, TStep&& step)
{
    try {
        step();
    } catch (...) {
        std::rethrow_exception(NamedAfter(file, std::current_exception()));
    }
}

// A failed write as the command line tells it: the text users know, then
// the system's reason ("Failed to Save Stream: No space left on device").
QString WriteFailureText(const TWriteError& error);

// The refusal to write over an existing output, as the command line tells it.
QString ExistsText(const TExistsError& error);

// Runs command; what ends it, told as lines without the program's name,
// empty when it succeeded. usage, when given, tells whether it was a
// TUsageError.
QStringList Failure(const std::function<void()>& command, bool* usage = nullptr);
