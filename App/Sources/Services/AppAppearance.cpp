/*
 * Maps the appearances to their stored texts and back. fromRaw() has no table of its own but
 * compares with id() over allCases(), so a new value must be added to both to be read back.
 */
#include "Services/AppAppearance.h"

#include "Store/Defaults.h"

QList<AppAppearance> AppAppearance::allCases()
{
    return {system, light, dark};
}

std::optional<AppAppearance> AppAppearance::fromRaw(const QString &raw)
{
    for (const AppAppearance appearance : allCases())
        if (appearance.id() == raw)
            return appearance;
    return std::nullopt;
}

AppAppearance AppAppearance::current()
{
    // A missing setting and an unknown text such as "Dark" both match no id and end as system.
    const auto stored = fromRaw(Defaults::shared().string(defaultsKey).value_or(QString()));
    return stored.value_or(system);
}

void AppAppearance::setCurrent(AppAppearance appearance)
{
    Defaults::shared().setString(defaultsKey, appearance.id());
}

QString AppAppearance::id() const
{
    switch (m_value) {
    case system:
        return QStringLiteral("system");
    case light:
        return QStringLiteral("light");
    case dark:
        return QStringLiteral("dark");
    }
    // Reached only by a value outside the enum.
    return {};
}

QString AppAppearance::label() const
{
    switch (m_value) {
    case system:
        return QStringLiteral("System");
    case light:
        return QStringLiteral("Light");
    case dark:
        return QStringLiteral("Dark");
    }
    return {};
}
