#pragma once

#include "Session/CleanupStep.h"

// The cleanup step of the application: the one cleanup model manager and its engine.
class SharedCleanup final : public CleanupStep
{
public:
    // Installed, and this computer can run it.
    bool isReady() const override;
    QFuture<QString> clean(const QString &text, const QStringList &terms) override;
};
