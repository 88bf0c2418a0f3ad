#pragma once

#include "FocusSource.h"

#include <QObject>
#include <QPointer>

#include <memory>

class AtspiFocusWorker;
class QThread;

// Focus readings over AT-SPI. One thread of the reader's own holds its connection to the
// accessibility bus and makes every call on it: it follows "object:state-changed:focused" from
// start and answers reads, which are handed back through the receiver's event queue. No other
// thread dispatches anything of the reader's.
class AtspiFocusSource final : public FocusSource
{
public:
    explicit AtspiFocusSource(QObject *receiver);
    ~AtspiFocusSource() override;

    void start() override;
    void read(qint64 processId, std::function<void(FocusedElement)> done) override;

private:
    QPointer<QObject> m_receiver;
    std::unique_ptr<QThread> m_thread;
    AtspiFocusWorker *m_worker = nullptr;  // lives on m_thread, deleted there when it ends
};
