#pragma once

#include <QString>

#include <stdexcept>

// The one error of the store kit: a store container that cannot be opened. Nothing else in
// the kit throws.
class StoreError : public std::runtime_error
{
public:
    enum class Cause {
        other,
        // The store, or the folder it is in, is a link to a place that is not there now (a
        // drive that is not connected): the store itself may be intact there.
        placeMissing,
    };

    // `message` says what failed and names the files; `reason` says why in words that name no
    // file of the user's, for the log at its default level.
    explicit StoreError(const QString &message, const QString &reason = QString(), Cause cause = Cause::other);

    QString message() const;
    // Why, naming no file; empty when the message says nothing more.
    QString reason() const;
    Cause cause() const;

private:
    QString m_message;
    QString m_reason;
    Cause m_cause;
};
