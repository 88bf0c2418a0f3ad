#pragma once

#include "FocusedElement.h"

#include <functional>

// Where focus readings come from: the accessibility bus, or a fake in tests.
class FocusSource
{
public:
    virtual ~FocusSource() = default;

    // Begins following focus changes; called once, on the main thread.
    virtual void start() = 0;

    // Reads the element that has focus in the process with that id (0: whichever had it
    // last). `done` is called once, on the main thread.
    virtual void read(qint64 processId, std::function<void(FocusedElement)> done) = 0;
};
