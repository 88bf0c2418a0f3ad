#pragma once

#include "FocusSource.h"

#include <QObject>
#include <QPointer>

// Focus readings over AT-SPI. One worker thread owns every libatspi call: it runs a GLib
// main context of its own, follows "object:state-changed:focused" and answers reads. Answers
// are handed back to the main thread through the receiver's event queue.
class AtspiFocusSource final : public FocusSource
{
public:
    explicit AtspiFocusSource(QObject *receiver);
    ~AtspiFocusSource() override;

    void start() override;
    void read(qint64 processId, std::function<void(FocusedElement)> done) override;

    struct Worker;

private:
    QPointer<QObject> m_receiver;
    Worker *m_worker = nullptr;  // lives as long as the process once started
};
