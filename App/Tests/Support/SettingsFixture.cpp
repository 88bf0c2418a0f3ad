/*
 * Joins a session, its hotkey controller and a floating button with a loopback server that stands
 * for the model library. While the fixture lives, a shared setting points at that server and
 * confirmations are answered from `confirm`; both reach beyond this object, so fixtures should not
 * overlap. A test publishes files with a serve method before anything downloads them, and the path
 * and content helpers name the same files, so that a test can check or replace them.
 */
#include "SettingsFixture.h"

#include "CleanupFixtures.h"
#include "Shell/FloatingButton.h"
#include "SpeechKit/ModelLibrary.h"
#include "Store/Defaults.h"
#include "Store/ModelContainer.h"

#include <QComboBox>
#include <QFile>
#include <QTest>
#include <QFileInfo>

namespace {

QString tinyName(SpeechModel model)
{
    return SessionFixture::tinyName(model);
}

} // namespace

SettingsFixture::SettingsFixture()
{
    Defaults::shared().setString(QLatin1String(ModelLibrary::baseAddressKey), m_server.baseUrl().toString());
    m_session = m_sessions.makeSession();
    m_hotkeys = std::make_unique<HotkeyController>(*m_session);
    m_floatingButton = std::make_unique<FloatingButton>(*m_session, [] {});
    Confirmation::setAnswerForTesting([this](const Confirmation::Question &question) {
        asked << question;
        return confirm;
    });
}

SettingsFixture::~SettingsFixture()
{
    // The button and the hotkey controller were built on the session, so they go before it.
    // Resetting them here also ends all three while the address and the confirmation answer are
    // still in place.
    m_floatingButton.reset();
    m_hotkeys.reset();
    m_session.reset();
    Defaults::shared().remove(QLatin1String(ModelLibrary::baseAddressKey));
    // The answer function captures this fixture and must not be called once it is gone.
    Confirmation::setAnswerForTesting({});
}

void SettingsFixture::choose(QComboBox *picker, const QString &text)
{
    const int index = picker->findText(text);
    // On a failure this returns from choose() and not from the test, so the caller runs on with
    // the old choice.
    QVERIFY2(index >= 0, qPrintable(text));
    picker->setCurrentIndex(index);
    // Qt sends activated() for a user's choice and not for setCurrentIndex(), so it is emitted by
    // hand.
    Q_EMIT picker->activated(index);
}

ModelContext &SettingsFixture::context()
{
    return m_sessions.container().mainContext();
}

SettingsTransfer::Parts SettingsFixture::parts(Cleanup &cleanup)
{
    return SettingsTransfer::Parts{context(), hotkeys(), cleanup,
                                   [this](SpeechModel model) { return m_sessions.installed(model); }};
}

std::unique_ptr<Cleanup> SettingsFixture::makeCleanup(CleanupState state)
{
    using namespace CleanupFixtures;
    // The counter names the folders 1, 2 and so on, so a model installed for one manager is not
    // found by the next.
    const QString folder = m_cleanupFolders.filePath(QString::number(++m_cleanups));
    if (state == CleanupState::installed)
        install(folder);
    // The memory makes the difference between the states: 8 << 30 is 8 GiB, for a computer that
    // cannot run the model, and 24 << 30 is 24 GiB, for one that can.
    const qint64 memory = state == CleanupState::unavailable ? qint64(8) << 30 : qint64(24) << 30;
    Cleanup::Options options{files(folder, tinyModel(), m_server), tinyLoader(), {}, memory};
    // A fixed 100 GB, so that the result does not depend on the disk the tests run on.
    options.freeSpace = [](const QString &) { return std::optional<qint64>(qint64(100) * 1000000000); };
    return std::make_unique<Cleanup>(std::move(options));
}

void SettingsFixture::serveCleanupModel()
{
    CleanupFixtures::serveAll(m_server, CleanupFixtures::tinyModel());
}

QString SettingsFixture::cleanupWeightsPath() const
{
    const ModelManifest &table = CleanupFixtures::tinyModel().table;
    return CleanupFixtures::filePath(table, QStringLiteral("model.safetensors"));
}

QByteArray SettingsFixture::cleanupWeights() const
{
    return CleanupFixtures::tinyModel().content.value(QStringLiteral("model.safetensors"));
}

QString SettingsFixture::speechFilePath(SpeechModel model, const QString &file) const
{
    const ModelManifest manifest = TinyModels::manifest(tinyName(model));
    for (const ModelFile &entry : manifest.files) {
        if (entry.name == file)
            return ModelLibrary::fileAddress(m_server.baseUrl(), manifest, entry).path();
    }
    // A name the manifest does not list has no path.
    return {};
}

QByteArray SettingsFixture::speechFile(SpeechModel model, const QString &file) const
{
    QFile content(TinyModels::fixtureFolder(tinyName(model)) + QLatin1Char('/') + file);
    return content.open(QIODevice::ReadOnly) ? content.readAll() : QByteArray();
}

QString SettingsFixture::largestSpeechFile(SpeechModel model) const
{
    QString largest;
    // Starting below zero lets even a file of size 0 be chosen. Among files of equal size the
    // first one stays.
    qint64 size = -1;
    for (const ModelFile &entry : TinyModels::manifest(tinyName(model)).files) {
        if (entry.size > size) {
            size = entry.size;
            largest = entry.name;
        }
    }
    return largest;
}

void SettingsFixture::serveSpeechModel(SpeechModel model)
{
    for (const ModelFile &entry : TinyModels::manifest(tinyName(model)).files)
        m_server.serve(speechFilePath(model, entry.name), speechFile(model, entry.name));
}
