#pragma once

#include <QString>

#include <stdexcept>

// The one error of the store kit: a store container that cannot be opened. Nothing else in
// the kit throws.
class StoreError : public std::runtime_error
{
public:
    explicit StoreError(const QString &message);

    QString message() const;

private:
    QString m_message;
};
