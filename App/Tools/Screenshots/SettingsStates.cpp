#include "AreaStates.h"
#include "MainWindowStates.h"

#include "Settings/AppSection.h"
#include "Settings/DictationSection.h"
#include "Settings/HotkeyBox.h"
#include "Settings/Switch.h"
#include "Settings/PrivacySection.h"
#include "Settings/SpeechModelSection.h"
#include "Settings/TransferSection.h"
#include "Settings/WendlowSettingsView.h"
#include "Shell/AppDelegate.h"
#include "Shell/MainWindow.h"

#include "KeepHistory.h"
#include "LoopbackLibrary.h"
#include "Microphones.h"
#include "ModelContainer.h"
#include "SpeechModel.h"
#include "StateSession.h"
#include "Transcriber.h"

#include <QComboBox>
#include <QMainWindow>
#include <QVBoxLayout>
#include <QScrollArea>

namespace {

// The Settings page scrolled so that the section `pick` returns is in view, and the section
// itself as the picture.
WindowState section(const char *name, QWidget *(*pick)(WendlowSettingsView &),
                    std::function<void(WendlowSettingsView &, ShownState &)> then = {})
{
    return {QStringLiteral("settings-") + QLatin1String(name), false, [pick, then](AppDelegate &delegate) {
                ShownState state = mainPage(delegate, WendlowMainView::Page::settings);
                if (auto *page = shownPage<WendlowSettingsView>(delegate)) {
                    if (then)
                        then(*page, state);
                    WindowStates::settleLayouts();
                    QWidget *shown = pick(*page);
                    if (auto *scroll = page->findChild<QScrollArea *>())
                        scroll->ensureWidgetVisible(shown, 0, 0);
                    WindowStates::settleLayouts();
                    state.part = shown;
                }
                return state;
            }};
}

// The speech-recognition section over a session of its own, in a window as wide as the section
// is on the Settings page, with `chosen` the model in use; `then` brings the session into the
// state's download.
WindowState speechSection(const char *name, SpeechModel chosen, bool installed,
                          std::optional<LoopbackLibrary::Answer> answer,
                          std::function<void(StateSession &)> then = {})
{
    return {QStringLiteral("settings-speech-") + QLatin1String(name), false,
            [chosen, installed, answer, then](AppDelegate &delegate) {
                ShownState state;
                int width = 600;
                {
                    mainPage(delegate, WendlowMainView::Page::settings);
                    if (auto *page = shownPage<WendlowSettingsView>(delegate))
                        width = page->speech()->width();
                }
                const SpeechModel before = SpeechModel::chosen();
                SpeechModel::setChosen(chosen);
                state.onDone([before] { SpeechModel::setChosen(before); });
                QUrl library;
                if (answer)
                    library = state.hold(std::make_shared<LoopbackLibrary>(*answer)).base();
                auto &session = state.hold(std::make_shared<StateSession>(delegate.container().mainContext(), library,
                                                                          StateSession::files(installed)));
                auto &window = state.hold(std::make_shared<QWidget>());
                window.setWindowTitle(QStringLiteral("Wendlow"));
                auto *layout = new QVBoxLayout(&window);
                layout->addWidget(new SpeechModelSection(session.session(), session.files()));
                layout->addStretch(1);
                window.resize(width + layout->contentsMargins().left() + layout->contentsMargins().right(),
                              window.sizeHint().height());
                window.show();
                WindowStates::waitShown(&window);
                if (then)
                    then(session);
                WindowStates::settleLayouts();
                state.windows = {&window};
                return state;
            }};
}

} // namespace

QList<WindowState> settingsStates()
{
    return {
        mainState(QStringLiteral("settings"), WendlowMainView::Page::settings),
        section("dictation", [](WendlowSettingsView &page) -> QWidget * { return page.dictation(); }),
        // The hotkey box waiting for a new key.
        section("dictation-hotkey-recording", [](WendlowSettingsView &page) -> QWidget * { return page.dictation(); },
                [](WendlowSettingsView &page, ShownState &state) {
                    QAbstractButton *box = page.dictation()->hotkeyBox()->box();
                    box->click();
                    state.onDone([box = QPointer(box)] {
                        if (box)
                            box->click();
                    });
                }),
        // A stop sound of its own: the Stop sound row shows.
        section("dictation-stop-sound", [](WendlowSettingsView &page) -> QWidget * { return page.dictation(); },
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
        section("dictation-sound-off", [](WendlowSettingsView &page) -> QWidget * { return page.dictation(); },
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
             ShownState state = mainPage(delegate, WendlowMainView::Page::settings);
             state.onDone([before] { Microphones::setChosen(before); });
             if (auto *page = shownPage<WendlowSettingsView>(delegate)) {
                 if (auto *scroll = page->findChild<QScrollArea *>())
                     scroll->ensureWidgetVisible(page->dictation(), 0, 0);
                 state.part = page->dictation();
             }
             WindowStates::settleLayouts();
             return state;
         }},
        section("speech", [](WendlowSettingsView &page) -> QWidget * { return page.speech(); }),
        speechSection("downloading", SpeechModel::parakeetV3, false, LoopbackLibrary::Answer::stall,
                      [](StateSession &own) {
                          own.session().startDownload(SpeechModel::parakeetV2);
                          WindowStates::waitFor([&own] {
                              return own.session().modelStage().value_or(Transcriber::DownloadStage()).fraction >= 0.4;
                          });
                      }),
        speechSection("failed", SpeechModel::parakeetV3, false, LoopbackLibrary::Answer::notFound,
                      [](StateSession &own) {
                          own.session().startDownload(SpeechModel::parakeetV2);
                          WindowStates::waitFor([&own] { return own.session().failedDownloadProblem().has_value(); });
                      }),
        // Both models on disk: the one not in use offers Use and Remove….
        speechSection("use-remove", SpeechModel::parakeetV3, true, std::nullopt),
        // The model in use has lost its files.
        speechSection("missing", SpeechModel::parakeetV3, false, std::nullopt),
        section("cleanup", [](WendlowSettingsView &page) -> QWidget * { return page.cleanupSection(); }),
        section("privacy", [](WendlowSettingsView &page) -> QWidget * { return page.privacy(); }),
        // A shorter time to keep History chosen: the question before older dictations go.
        confirmationState(QStringLiteral("settings-keep-history-shorter"), WendlowMainView::Page::settings, {},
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
        section("app", [](WendlowSettingsView &page) -> QWidget * { return page.app(); }),
    };
}
