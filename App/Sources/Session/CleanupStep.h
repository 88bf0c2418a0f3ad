#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

// What the dictation session needs of the optional cleanup model: whether it is installed and
// can run on this computer, and the rewrite of one dictation with the vocabulary's terms. The
// future fails with CleanupGuard::Rejection when the guard refused the reply, or with any other
// error when the model did not answer.
class CleanupStep
{
public:
    virtual ~CleanupStep() = default;

    virtual bool isReady() const = 0;
    virtual QFuture<QString> clean(const QString &text, const QStringList &terms) = 0;
};
