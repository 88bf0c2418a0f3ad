#pragma once

#include <QList>
#include <QString>

#include <optional>

// How long typed dictations stay in the History; stored under "keepHistory" as its raw value.
class KeepHistory
{
public:
    enum Value { forever, thirtyDays, sevenDays, oneDay, off };

    static constexpr Value standard = forever;
    static inline const QString defaultsKey = QStringLiteral("keepHistory");

    constexpr KeepHistory(Value value = standard) : m_value(value) {}

    static QList<KeepHistory> allCases();
    // Exact, case-sensitive; none for any other text.
    static std::optional<KeepHistory> fromRaw(const QString &raw);

    // The stored setting; absent or unknown reads as forever.
    static KeepHistory current();
    static void setCurrent(KeepHistory keep);

    QString id() const;
    QString label() const;
    // Seconds a typed dictation is kept; none for forever.
    std::optional<double> lifetime() const;
    bool keepsLess(KeepHistory than) const;

    constexpr Value value() const { return m_value; }
    constexpr operator Value() const { return m_value; }

private:
    double order() const;

    Value m_value;
};
