#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The running build: marketing version, build number, source commit and whether the sources
// had uncommitted changes, with the one-line text the About page shows after "Version ".
// A plain value, read afresh at every use.
struct AppVersion
{
    static inline const QString versionKey = QStringLiteral("CFBundleShortVersionString");
    static inline const QString buildKey = QStringLiteral("CFBundleVersion");
    static inline const QString commitKey = QStringLiteral("PRDBuildCommit");
    static inline const QString dirtyKey = QStringLiteral("PRDBuildDirty");

    QString version;
    QString build;
    std::optional<QString> commit;
    bool dirty = false;

    // Values of another type than the table's count as missing; only a real bool sets dirty.
    static AppVersion fromInfo(const QVariantMap &info);
    // The build information written by the build into this program.
    static AppVersion current();
    static QVariantMap currentInfo();

    // The first 7 characters of the commit; none when it is missing, empty or "unknown".
    std::optional<QString> shortCommit() const;
    // "2.3 (build 41, 9c1e07a, uncommitted changes)"; the version alone when there is no build.
    QString display() const;

    bool operator==(const AppVersion &) const = default;
};
