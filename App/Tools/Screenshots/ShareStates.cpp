#include "AreaStates.h"

#include "IntakeKit/AudioIntake.h"
#include "ShareExtension/ShareViewController.h"

#include <QDBusConnection>
#include <QTemporaryDir>

namespace {

// The share program's window, while sending or with a message, in Wendlow's appearance as the
// program takes it. Its work never starts: it is handed no bus.
WindowState share(const char *name, std::optional<QString> message)
{
    return {QLatin1String(name), false, [message](AppDelegate &) {
                ShownState shown;
                auto &nowhere = shown.hold(std::make_shared<QTemporaryDir>());
                const QString missing = nowhere.filePath(QStringLiteral("Received Files"));
                auto &window = shown.hold(
                    std::make_shared<ShareViewController>(QList<QByteArray>(), missing, QDBusConnection(QString())));
                if (message)
                    window.fail(*message);
                shown.windows = {&window};
                return shown;
            }};
}

} // namespace

QList<WindowState> shareStates()
{
    return {
        share("share-sending", std::nullopt),
        share("share-open-first", AudioIntake::openWendlowFirstMessage()),
        share("share-not-audio", AudioIntake::notAudioMessage()),
        share("share-could-not-get", AudioIntake::couldNotGetMessage()),
        share("share-did-not-open", ShareViewController::didNotOpenMessage()),
    };
}
