#pragma once

#include "DesktopTest.h"
#include "InsertKit/InsertResult.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFuture>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <functional>

// One timed insertion of the insertion benchmarks: from `insert` until `visible` holds, as the
// target shows it. The clipboard's restore that follows is waited for but not timed. False (the
// benchmark told why) when the text never appeared.
inline bool timeInsertion(benchmark::State &state, const std::function<QFuture<InsertResult>()> &insert,
                          const std::function<bool()> &visible)
{
    QElapsedTimer timer;
    timer.start();
    QFuture<InsertResult> insertion = insert();
    bool seen = false;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && !(seen = visible())) {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
    }
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    if (!seen) {
        state.SkipWithError("the text did not appear");
        return false;
    }
    DesktopTest::waitFor(insertion);
    return true;
}
