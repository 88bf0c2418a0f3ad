/*
 * Builds the support report as a set of display strings, each with a wording of its own for a
 * value that is missing. The entry point gathers the readings from the system, the app's services
 * and the permissions passed in, and hands most of them to small formatters. The formatters for
 * processor and memory take plain input, so they do not touch the system themselves. No state is
 * kept here between calls.
 */
#include "Help/SupportInfoCollector.h"

#include "CaptureKit/Microphones.h"
#include "CleanupKit/Cleanup.h"
#include "CleanupKit/CleanupModelFiles.h"
#include "Help/CrashHandler.h"
#include "Services/Permissions.h"
#include "SpeechKit/SpeechModel.h"
#include "Surfaces/LastNotice.h"
#include "TextKit/AppVersion.h"

#include <QFile>
#include <QLocale>
#include <QSysInfo>

#include <sys/utsname.h>

namespace SupportInfoCollector {

namespace {

QString appVersionText()
{
    const AppVersion version = AppVersion::current();
    const QString marketing = version.version.isEmpty() ? QStringLiteral("?") : version.version;
    const QString build = version.build.isEmpty() ? QStringLiteral("?") : version.build;
    return marketing + QStringLiteral(" (") + build + QLatin1Char(')');
}

QString microphoneText()
{
    if (const auto chosen = Microphones::chosen()) {
        // A chosen microphone that is not connected matches nothing here, so the report falls
        // through to the system default.
        for (const Microphone &microphone : Microphones::connected())
            if (microphone.id == *chosen)
                return microphone.name;
    }
    return QStringLiteral("System default (") + Microphones::systemDefaultName().value_or(QStringLiteral("none found"))
         + QLatin1Char(')');
}

QString speechModelText()
{
    const SpeechModel model = SpeechModel::chosen();
    return model.displayName() + QStringLiteral(", ")
         + (model.isDownloaded() ? QStringLiteral("installed") : QStringLiteral("not installed"));
}

QString cleanupText()
{
    Cleanup &cleanup = Cleanup::shared();
    if (cleanup.isDownloaded())
        return QStringLiteral("Installed");
    // Asked only when the download is absent: an installed model is reported as installed,
    // whatever this description says.
    if (!cleanup.unavailableDescription().isEmpty())
        return cleanup.unavailableDescription();
    return QStringLiteral("Not installed");
}

} // namespace

SupportInfo current(const Permissions &permissions)
{
    SupportInfo info;
    info.appVersion = appVersionText();
    info.system = systemLine();
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    // A file that will not open becomes an empty array, which processorName turns into "Unknown".
    // The read stops at 1 << 20 bytes (1 MiB), ample because only the first model name is wanted.
    info.processor = processorName(cpuinfo.open(QIODevice::ReadOnly) ? cpuinfo.read(1 << 20) : QByteArray());
    info.memory = memoryText(CleanupModelFiles::physicalMemory());
    info.microphone = microphoneText();
    info.speechModel = speechModelText();
    info.cleanup = cleanupText();
    info.microphonePermission = microphonePermissionText(permissions);
    info.accessibilityPermission = accessibilityPermissionText(permissions);
    // Without a notice both fields keep the values SupportInfo gave them.
    if (const auto notice = LastNotice::current()) {
        info.lastMessage = notice->text;
        info.lastMessageDate = QLocale().toString(notice->date.toLocalTime(), QLocale::ShortFormat);
    }
    info.crash = SupportInfo::newestCrash(CrashHandler::folder(), 20);
    return info;
}

QString systemLine()
{
    utsname names{};
    const QString kernel = ::uname(&names) == 0 ? QString::fromUtf8(names.sysname) : QSysInfo::kernelType();
    return QSysInfo::prettyProductName() + QStringLiteral(", ") + kernel + QLatin1Char(' ') + QSysInfo::kernelVersion();
}

QString processorName(const QByteArray &cpuinfo)
{
    for (const QByteArray &line : cpuinfo.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // The key is padded before its colon, as in "model name\t: Some CPU", so it is trimmed
        // before comparing. Lines without a colon, such as the blank ones between processors, are
        // skipped.
        if (colon < 0 || line.left(colon).trimmed() != "model name")
            continue;
        const QString name = QString::fromUtf8(line.mid(colon + 1)).simplified();
        if (!name.isEmpty())
            return name;
    }
    return QStringLiteral("Unknown");
}

QString memoryText(std::optional<qint64> bytes)
{
    if (!bytes || *bytes <= 0)
        return QStringLiteral("Unknown");
    // The shift divides by 1,073,741,824 and rounds down: 16,500,000,000 bytes give "15 GB".
    return QString::number(*bytes >> 30) + QStringLiteral(" GB");
}

QString microphonePermissionText(const Permissions &permissions)
{
    switch (permissions.microphone()) {
    case Permissions::Microphone::granted:
        return QStringLiteral("Allowed");
    case Permissions::Microphone::notAsked:
        return QStringLiteral("Not asked yet");
    case Permissions::Microphone::denied:
        break;
    }
    // Reached by denied, and by a value outside the enum, so the function returns text in either
    // case.
    return QStringLiteral("Off");
}

QString accessibilityPermissionText(const Permissions &permissions)
{
    return permissions.accessibility() ? QStringLiteral("Allowed") : QStringLiteral("Off");
}

} // namespace SupportInfoCollector
