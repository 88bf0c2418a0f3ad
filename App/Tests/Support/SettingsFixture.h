#pragma once

#include "CleanupKit/Cleanup.h"
#include "HotkeyKit/HotkeyController.h"
#include "LoopbackHttpServer.h"
#include "SessionFixture.h"
#include "Settings/SettingsTransfer.h"
#include "Surfaces/Confirmation.h"

#include <QTemporaryDir>

#include <memory>

class FloatingButton;
class QComboBox;

// What the Settings tests build the page and its parts from: the session fixture's real store
// and tiny speech models, served for download by a loopback model library, the hotkey
// controller of that session, a floating button, and cleanup managers over the language-model
// runtime's tiny model, installed or not, on a computer that can run it or not. Confirmations
// are answered by the fixture.
class SettingsFixture
{
public:
    SettingsFixture();
    ~SettingsFixture();

    enum class CleanupState { notInstalled, installed, unavailable };
    // A fresh manager with its own model folder, fetching from the loopback server.
    std::unique_ptr<Cleanup> makeCleanup(CleanupState state = CleanupState::notInstalled);
    // Answers requests for the cleanup model's files.
    void serveCleanupModel();
    QString cleanupWeightsPath() const;
    QByteArray cleanupWeights() const;

    // Answers requests for a speech model's files; the library address points at the server.
    void serveSpeechModel(SpeechModel model);
    // The path of one file of the model on the server, and its content.
    QString speechFilePath(SpeechModel model, const QString &file) const;
    QByteArray speechFile(SpeechModel model, const QString &file) const;
    // The largest file of the model, the one a download spends most time on.
    QString largestSpeechFile(SpeechModel model) const;

    SessionFixture &sessions() { return m_sessions; }
    DictationSession &session() { return *m_session; }
    HotkeyController &hotkeys() { return *m_hotkeys; }
    FloatingButton &floatingButton() { return *m_floatingButton; }
    ModelContext &context();
    LoopbackHttpServer &server() { return m_server; }
    SettingsTransfer::Parts parts(Cleanup &cleanup);

    // Confirmations are answered with `confirm`, and each question is kept.
    QList<Confirmation::Question> asked;
    bool confirm = false;

    // Picks the item with that text as the user does.
    static void choose(QComboBox *picker, const QString &text);

private:
    SessionFixture m_sessions;
    LoopbackHttpServer m_server;
    QTemporaryDir m_cleanupFolders;
    int m_cleanups = 0;
    std::unique_ptr<DictationSession> m_session;
    std::unique_ptr<HotkeyController> m_hotkeys;
    std::unique_ptr<FloatingButton> m_floatingButton;
};
