#pragma once

#include "FocusedElement.h"

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <optional>
#include <unordered_map>
#include <vector>

class QDBusMessage;

// The focus reader's side of the accessibility bus, living on the reader's own thread: it owns
// a private connection to the bus, follows "object:state-changed:focused" and answers reads with
// the AT-SPI calls themselves. Nothing else touches its connection, and it never blocks the
// thread it answers to.
class AtspiFocusWorker final : public QObject
{
    Q_OBJECT

public:
    AtspiFocusWorker();
    ~AtspiFocusWorker() override;

    // Connects to the accessibility bus and asks for focus events; the first thing it does.
    void connectToBus();
    FocusedElement readFocused(qint64 processId);

private Q_SLOTS:
    void onStateChanged(const QDBusMessage &message);
    void onWindowActivated(const QDBusMessage &message);

private:
    static constexpr int callTimeoutMs = 250;

    // One accessible object: the bus name of its application and its path.
    struct Element
    {
        QString service;
        QString path;
        bool operator==(const Element &other) const = default;
    };

    std::optional<QVariantList> call(const Element &element, const QString &interface,
                                     const QString &method, const QVariantList &arguments,
                                     const QString &signature, int timeoutMs = callTimeoutMs);
    std::optional<int> intProperty(const Element &element, const QString &interface, const QString &name);
    std::optional<QRect> rect(const Element &element, const QString &interface, const QString &method,
                              const QVariantList &arguments);
    std::optional<QList<uint>> states(const Element &element);
    std::vector<Element> children(const Element &element);  // none when they cannot be read
    std::optional<qint64> processIdOf(const QString &service);

    void remember(const Element &element);
    void forget(const Element &element);
    std::optional<Element> applicationOf(qint64 processId, const QDeadlineTimer &deadline);
    std::optional<Element> searchFocused(qint64 processId);
    void wakeWindowsOf(const Element &application);
    void wakeWindow(const Element &window);
    FocusedElement describe(const Element &element);
    void readText(const Element &element, FocusedElement &result);
    void readCharacterBefore(const Element &element, int caret, FocusedElement &result);

    const QString m_name;
    QDBusConnection m_bus;
    bool m_connected = false;
    std::optional<Element> m_lastFocused;
    std::unordered_map<qint64, Element> m_focusedByProcess;
};
