/*
 * Turns a loosely typed map of build information into a checked value and formats it as one line
 * of text. current() feeds the compiled-in map through the same fromInfo() as any other map, so
 * both follow the same type rules.
 */
#include "AppVersion.h"

#include "WendlowBuildInfo.h"

#include <QStringList>

namespace {

std::optional<QString> stringAt(const QVariantMap &info, const QString &key)
{
    const auto found = info.constFind(key);
    // The type is checked first because toString() would also convert a number, turning 41 into
    // "41".
    if (found == info.constEnd() || found->typeId() != QMetaType::QString)
        return std::nullopt;
    return found->toString();
}

} // namespace

AppVersion AppVersion::fromInfo(const QVariantMap &info)
{
    AppVersion version;
    version.version = stringAt(info, versionKey).value_or(QString());
    version.build = stringAt(info, buildKey).value_or(QString());
    // Stays optional, whereas a missing version or build becomes an empty string.
    version.commit = stringAt(info, commitKey);
    const auto dirty = info.constFind(dirtyKey);
    // toBool() alone would also accept a non-empty string such as "yes".
    version.dirty = dirty != info.constEnd() && dirty->typeId() == QMetaType::Bool && dirty->toBool();
    return version;
}

QVariantMap AppVersion::currentInfo()
{
    return {{versionKey, QStringLiteral(WENDLOW_BUILD_VERSION)},
            {buildKey, QStringLiteral(WENDLOW_BUILD_NUMBER)},
            {commitKey, QStringLiteral(WENDLOW_BUILD_COMMIT)},
            {dirtyKey, bool(WENDLOW_BUILD_DIRTY)}};
}

AppVersion AppVersion::current()
{
    return fromInfo(currentInfo());
}

std::optional<QString> AppVersion::shortCommit() const
{
    if (!commit || commit->isEmpty() || *commit == QLatin1String("unknown"))
        return std::nullopt;
    return commit->left(7);
}

// Each part appears only when known: version "2.3", build "41", commit "unknown" and no
// uncommitted changes give "2.3 (build 41)".
QString AppVersion::display() const
{
    if (build.isEmpty())
        return version;
    QStringList parts{QStringLiteral("build ") + build};
    if (const auto shortened = shortCommit())
        parts << *shortened;
    if (dirty)
        parts << QStringLiteral("uncommitted changes");
    return version + QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}
