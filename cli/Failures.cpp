// SPDX-License-Identifier: GPL-3.0-or-later
#include "Failures.h"

#include "AtomicFile.h"
#include "FileAccess.h"

#include <new>

// Gives a failure the name of its file on the way up, and at the end turns it into lines for the
// user. A failure NamedAfter has wrapped passes later calls unchanged, so the innermost name
// stands; Failure runs the command and chooses the text by the exception's type.
std::exception_ptr NamedAfter(const QString& file, const std::exception_ptr& failure, const QString& hint)
{
    try {
        // Rethrown to learn its type: the first matching handler wins, so the types left unnamed
        // come before TError.
        std::rethrow_exception(failure);
    } catch (const TExistsError&) {
    } catch (const TNamedError&) {
    } catch (const TUsageError&) {
    } catch (const TToldError&) {
    } catch (const TWriteError& error) {
        // The command line tells why after the text users know.
        return std::make_exception_ptr(TNamedError(file, TError(WriteFailureText(error)), hint, failure));
    } catch (const TError& error) {
        return std::make_exception_ptr(TNamedError(file, error, hint, failure));
    } catch (...) {
    }
    return failure;
}

QString WriteFailureText(const TWriteError& error)
{
    return error.Errno() > 0 ? QStringLiteral("%1: %2").arg(error.Description(), SystemText(error.Errno()))
                             : error.Description();
}

QString ExistsText(const TExistsError& error)
{
    return QStringLiteral("\"%1\" exists; use --force to overwrite it").arg(error.Path());
}

QStringList Failure(const std::function<void()>& command, bool* usage)
{
    // Cleared first, so that a success leaves no old value behind.
    if (usage)
        *usage = false;
    try {
        command();
        return {};
    } catch (const TExistsError& error) {
        return {ExistsText(error)};
    } catch (const std::bad_alloc&) {
        return {QStringLiteral("out of memory")};
    } catch (const TNamedError& error) {
        // For a write failure wrapped by NamedAfter, the description already holds the system's
        // reason.
        QStringList lines{QStringLiteral("%1: %2").arg(error.File(), error.Description())};
        if (!error.Hint().isEmpty())
            lines << QStringLiteral("hint: ") + error.Hint();
        return lines;
    } catch (const TUsageError& error) {
        if (usage)
            *usage = true;
        return {error.Description()};
    } catch (const TWriteError& error) {
        return {WriteFailureText(error)};
    } catch (const TError& error) {
        return {error.Description()};
    }
}
