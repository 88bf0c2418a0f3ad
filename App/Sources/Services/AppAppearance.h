#pragma once

#include <QList>
#include <QString>

#include <optional>

// The colour appearance chosen in Settings, stored under "appearance" as its raw value.
class AppAppearance
{
public:
    enum Value { system, light, dark };

    static inline const QString defaultsKey = QStringLiteral("appearance");

    constexpr AppAppearance(Value value = system) : m_value(value) {}

    static QList<AppAppearance> allCases();
    // Exact, case-sensitive; none for any other text.
    static std::optional<AppAppearance> fromRaw(const QString &raw);

    // "light" and "dark" give those; anything else, a missing value included, is system.
    static AppAppearance current();
    static void setCurrent(AppAppearance appearance);

    QString id() const;
    QString label() const;

    constexpr Value value() const { return m_value; }
    constexpr operator Value() const { return m_value; }

private:
    Value m_value;
};
