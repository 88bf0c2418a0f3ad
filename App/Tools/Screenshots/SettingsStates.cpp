#include "AreaStates.h"
#include "MainWindowStates.h"

#include "Settings/AppSection.h"
#include "Settings/DictationSection.h"
#include "Settings/HotkeyBox.h"
#include "Settings/PrivacySection.h"
#include "Settings/SpeechModelSection.h"
#include "Settings/TransferSection.h"
#include "Settings/WendlowSettingsView.h"
#include "Shell/AppDelegate.h"
#include "Shell/FloatingButton.h"
#include "Shell/MainWindow.h"
#include "Surfaces/FilePanel.h"
#include "Surfaces/MainPages.h"
#include "Surfaces/Switch.h"

#include "CaptureKit/Microphones.h"
#include "CaptureKit/MicSpeed.h"
#include "CleanupKit/Cleanup.h"
#include "LoopbackLibrary.h"
#include "SpeechKit/ModelFolder.h"
#include "SpeechKit/SpeechModel.h"
#include "SpeechKit/Transcriber.h"
#include "StandInMicrophones.h"
#include "StateSession.h"
#include "Store/KeepHistory.h"
#include "Store/ModelContainer.h"

#include <QComboBox>
#include <QPushButton>
#include <QCryptographicHash>
#include <QFile>
#include <QMainWindow>
#include <QScrollArea>
#include <QTemporaryDir>

namespace {

// A Settings page scrolled so that the section `pick` returns is in view, and the section
// itself as the picture.
void frameSection(WendlowSettingsView &page, ShownState &state, QWidget *(*pick)(WendlowSettingsView &))
{
    QWidget *shown = pick(page);
    page.scrollArea()->ensureWidgetVisible(shown, 0, 0);
    state.part = shown;
    WindowStates::settleLayouts();
}

// The same on the Settings page the main window shows.
void frameSection(AppDelegate &delegate, ShownState &state, QWidget *(*pick)(WendlowSettingsView &))
{
    if (auto *page = shownPage<WendlowSettingsView>(delegate))
        frameSection(*page, state, pick);
}

QWidget *dictationSection(WendlowSettingsView &page)
{
    return page.dictation();
}

QWidget *speechRecognitionSection(WendlowSettingsView &page)
{
    return page.speech();
}

QWidget *aiCleanupSection(WendlowSettingsView &page)
{
    return page.cleanupSection();
}

// The Settings page at the section `pick` returns, after `then` has set it up.
WindowState section(const char *name, QWidget *(*pick)(WendlowSettingsView &),
                    std::function<void(WendlowSettingsView &, ShownState &)> then = {})
{
    return {QStringLiteral("settings-") + QLatin1String(name), false, [pick, then](AppDelegate &delegate) {
                ShownState state = mainPage(delegate, MainPages::Page::settings);
                if (auto *page = shownPage<WendlowSettingsView>(delegate); page && then)
                    then(*page, state);
                WindowStates::settleLayouts();
                frameSection(delegate, state, pick);
                return state;
            }};
}

// A Settings page over `parts` in a window of its own, as large as the main window, as the
// state's window.
WendlowSettingsView &showPageOfItsOwn(AppDelegate &delegate, ShownState &state, const WendlowSettingsView::Parts &parts)
{
    auto *page = new WendlowSettingsView(parts);
    state.windows = {&showInWindowOfItsOwn(delegate, state, page)};
    return *page;
}

// Which speech models are on disk: none, the one in use, or all of them.
enum class OnDisk { none, inUse, all };

// The speech-recognition section of a Settings page over a session of its own, in a window of
// its own as large as the main window, with `chosen` the model in use; `then` brings the session
// into the state's download.
WindowState speechSection(const char *name, SpeechModel chosen, OnDisk onDisk,
                          std::optional<LoopbackLibrary::Answer> answer,
                          std::function<void(StateSession &)> then = {})
{
    const QString suffix = QLatin1String(name);
    return {QStringLiteral("settings-speech") + (suffix.isEmpty() ? QString() : QLatin1Char('-') + suffix), false,
            [chosen, onDisk, answer, then](AppDelegate &delegate) {
                // The main window, whose size the page's window takes, is made if no state has shown it yet.
                mainPage(delegate, MainPages::Page::settings);
                ShownState state;
                const SpeechModel before = SpeechModel::chosen();
                SpeechModel::setChosen(chosen);
                state.onDone([before] { SpeechModel::setChosen(before); });
                QUrl library;
                if (answer)
                    library = state.hold(std::make_shared<LoopbackLibrary>(*answer)).base();
                SpeechModelFiles files = StateSession::files(onDisk == OnDisk::all);
                if (onDisk == OnDisk::inUse)
                    files.isDownloaded = [chosen](SpeechModel model) { return model == chosen; };
                auto &session = state.hold(std::make_shared<StateSession>(delegate.container().mainContext(), library, files));
                WendlowSettingsView &page = showPageOfItsOwn(delegate, state,
                                                             {delegate.container().mainContext(), session.session().downloads(),
                                                              delegate.hotkeys(), delegate.floatingButton(), nullptr,
                                                              session.files()});
                if (then)
                    then(session);
                WindowStates::settleLayouts();
                frameSection(page, state, speechRecognitionSection);
                return state;
            }};
}

// The cleanup section of a Settings page over a cleanup manager of its own, in a window of its
// own as large as the main window: its model (one file of 1000 bytes) on disk or fetched from
// `library`, on a computer with `memoryGb` of memory; `then` brings the manager into the state.
WindowState cleanupSection(const char *name, bool installed, std::optional<LoopbackLibrary::Answer> answer,
                           qint64 memoryGb, std::function<void(Cleanup &)> then = {})
{
    return {QStringLiteral("settings-cleanup-") + QLatin1String(name), false,
            [installed, answer, memoryGb, then](AppDelegate &delegate) {
                // The main window, whose size the page's window takes, is made if no state has shown it yet.
                mainPage(delegate, MainPages::Page::settings);
                ShownState state;
                const QString folder = state.hold(std::make_shared<QTemporaryDir>()).path();
                const QByteArray content(1000, 'w');
                const ModelManifest model{QStringLiteral("shots/cleanup"), QStringLiteral("0"),
                                          {{QStringLiteral("model.safetensors"), content.size(),
                                            QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()}}};
                if (installed) {
                    QFile file(folder + QStringLiteral("/model.safetensors"));
                    file.open(QIODevice::WriteOnly);
                    file.write(content);
                    file.close();
                    ModelFolder::writeMarker(folder, model);
                }
                QUrl library;
                if (answer)
                    library = state.hold(std::make_shared<LoopbackLibrary>(*answer)).base();
                ModelDownloadOptions download;
                download.isOffline = [](const QUrl &) { return false; };
                // The model is never loaded in this state.
                Cleanup::Options options{CleanupModelFiles(folder, model, library, download),
                                         [](const QString &) { return std::shared_ptr<CleanupContainer>(); }, {},
                                         memoryGb << 30};
                options.freeSpace = [](const QString &) { return std::optional<qint64>(qint64(100) * 1000000000); };
                auto &cleanup = state.hold(std::make_shared<Cleanup>(std::move(options)));
                state.onDone([&cleanup] {
                    if (cleanup.isDownloading())
                        cleanup.cancelDownload();
                });
                WendlowSettingsView &page = showPageOfItsOwn(delegate, state,
                                                             {delegate.container().mainContext(), delegate.session().downloads(),
                                                              delegate.hotkeys(), delegate.floatingButton(), &cleanup});
                if (then)
                    then(cleanup);
                WindowStates::settleLayouts();
                frameSection(page, state, aiCleanupSection);
                return state;
            }};
}

} // namespace

QList<WindowState> settingsStates()
{
    return {
        mainState(QStringLiteral("settings"), MainPages::Page::settings),
        section("dictation", dictationSection),
        // The hotkey box waiting for a new key.
        section("dictation-hotkey-recording", dictationSection,
                [](WendlowSettingsView &page, ShownState &state) {
                    QAbstractButton *box = page.dictation()->hotkeyBox()->box();
                    box->click();
                    state.onDone([box = QPointer(box)] {
                        if (box)
                            box->click();
                    });
                }),
        // A stop sound of its own: the Stop sound row shows.
        section("dictation-stop-sound", dictationSection,
                [](WendlowSettingsView &page, ShownState &state) {
                    Switch *different = page.dictation()->differentStopSwitch();
                    if (different->isChecked())
                        return;
                    different->click();
                    state.onDone([different = QPointer(different)] {
                        if (different && different->isChecked())
                            different->click();
                    });
                }),
        // The start and stop tones turned off, as a choice in the picker does.
        section("dictation-sound-off", dictationSection,
                [](WendlowSettingsView &page, ShownState &state) {
                    QComboBox *picker = page.dictation()->soundPicker();
                    const int off = picker->findText(QStringLiteral("Off"));
                    const int before = picker->currentIndex();
                    if (off < 0 || off == before)
                        return;
                    picker->setCurrentIndex(off);
                    Q_EMIT picker->activated(off);
                    state.onDone([picker = QPointer(picker), before] {
                        if (!picker)
                            return;
                        picker->setCurrentIndex(before);
                        Q_EMIT picker->activated(before);
                    });
                }),
        // The microphone chosen earlier is not plugged in.
        {QStringLiteral("settings-dictation-microphone-missing"), false,
         [](AppDelegate &delegate) {
             const std::optional<QString> before = Microphones::chosen();
             Microphones::setChosen(QStringLiteral("usb-headset-left-at-the-office"));
             // The page reads the choice as it is made.
             ShownState state = mainPage(delegate, MainPages::Page::settings);
             state.onDone([before] { Microphones::setChosen(before); });
             frameSection(delegate, state, dictationSection);
             return state;
         }},
        // A Bluetooth headset chosen: the note that it is slow to start.
        {QStringLiteral("settings-dictation-slow-microphone"), false,
         [](AppDelegate &delegate) {
             ShownState state;
             AudioSource headset;
             headset.name = QStringLiteral("bluez_input.headset");
             headset.description = QStringLiteral("Jabra Evolve2 65 Headset");
             headset.transport = MicSpeed::code("blue");
             headset.sampleRate = 16000;
             headset.channels = 1;
             state.hold(std::make_shared<StandInMicrophones>(std::vector<AudioSource>{headset}));
             const std::optional<QString> before = Microphones::chosen();
             Microphones::setChosen(headset.name);
             state.onDone([before] { Microphones::setChosen(before); });
             state.adopt(mainPage(delegate, MainPages::Page::settings));
             frameSection(delegate, state, dictationSection);
             return state;
         }},
        // The model in use on disk, the others to be downloaded.
        speechSection("", SpeechModel::parakeetV3, OnDisk::inUse, std::nullopt),
        speechSection("downloading", SpeechModel::parakeetV3, OnDisk::none, LoopbackLibrary::Answer::stall,
                      [](StateSession &own) {
                          own.session().downloads().startDownload(SpeechModel::parakeetV2);
                          WindowStates::waitFor([&own] {
                              return own.session().downloads().modelStage().value_or(Transcriber::DownloadStage()).fraction >= 0.4;
                          });
                      }),
        speechSection("failed", SpeechModel::parakeetV3, OnDisk::none, LoopbackLibrary::Answer::notFound,
                      [](StateSession &own) {
                          own.session().downloads().startDownload(SpeechModel::parakeetV2);
                          WindowStates::waitFor([&own] { return own.session().downloads().failedDownloadProblem().has_value(); });
                      }),
        // Both models on disk: the one not in use offers Use and Remove….
        speechSection("use-remove", SpeechModel::parakeetV3, OnDisk::all, std::nullopt),
        // The model in use has lost its files.
        speechSection("missing", SpeechModel::parakeetV3, OnDisk::none, std::nullopt),
        section("cleanup", aiCleanupSection),
        cleanupSection("downloading", false, LoopbackLibrary::Answer::stall, 24,
                       [](Cleanup &cleanup) {
                           cleanup.startDownload(QStringLiteral("settings"));
                           WindowStates::waitFor([&cleanup] { return cleanup.downloadProgress() >= 0.4; });
                       }),
        cleanupSection("installed", true, std::nullopt, 24),
        cleanupSection("failed", false, LoopbackLibrary::Answer::notFound, 24,
                       [](Cleanup &cleanup) {
                           cleanup.startDownload(QStringLiteral("settings"));
                           WindowStates::waitFor([&cleanup] { return !cleanup.downloadError().isEmpty(); });
                       }),
        // A computer with too little memory to run the cleanup model.
        cleanupSection("unavailable", false, std::nullopt, 8),
        section("privacy", [](WendlowSettingsView &page) -> QWidget * { return page.privacy(); }),
        // A shorter time to keep History chosen: the question before older dictations go.
        confirmationState(QStringLiteral("settings-keep-history-shorter"), MainPages::Page::settings, {},
                          [](AppDelegate &delegate) {
                              auto *page = shownPage<WendlowSettingsView>(delegate);
                              if (!page)
                                  return;
                              if (auto *scroll = page->findChild<QScrollArea *>())
                                  scroll->ensureWidgetVisible(page->privacy(), 0, 0);
                              QComboBox *picker = page->privacy()->picker();
                              for (int index = 0; index < picker->count(); ++index) {
                                  const auto keep = KeepHistory::fromRaw(picker->itemData(index).toString());
                                  if (keep && keep->keepsLess(page->privacy()->retention())) {
                                      Q_EMIT picker->activated(index);
                                      return;
                                  }
                              }
                          }),
        section("transfer", [](WendlowSettingsView &page) -> QWidget * { return page.transfer(); }),
        // The settings just exported to a file: the words under the buttons say where.
        section("transfer-exported", [](WendlowSettingsView &page) -> QWidget * { return page.transfer(); },
                [](WendlowSettingsView &page, ShownState &state) {
                    const QString folder = state.hold(std::make_shared<QTemporaryDir>()).path();
                    FilePanel::setNextAnswer({QUrl::fromLocalFile(folder + QStringLiteral("/Wendlow settings.json"))});
                    page.transfer()->exportButton()->click();
                }),
        section("app", [](WendlowSettingsView &page) -> QWidget * { return page.app(); }),
    };
}
