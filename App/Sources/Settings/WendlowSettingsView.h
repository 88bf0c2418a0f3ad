#pragma once

#include "Session/SpeechModelFiles.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class AppSection;
class Cleanup;
class CleanupAddOnSection;
class DictationSection;
class SpeechModelDownloads;
class FloatingButtonControl;
class HotkeyController;
class ModelContext;
class PrivacySection;
class QPropertyAnimation;
class QScrollArea;
class SettingsSection;
class SpeechModelSection;
class TransferSection;

// The Settings page: one scrolling form of six sections that holds every preference, the
// speech-model and cleanup-model operations and the settings file's export and import. Every
// control stores its value as it changes; nothing waits for an Apply.
//
// Another part of the application may leave a section id under "WendlowSettingsAnchor"
// ("speech", "cleanup") before it shows the page: 0.15 s after the page appears, or after the
// key changes while it is shown, the page brings that section to the top and clears the key.
class WendlowSettingsView : public QWidget
{
    Q_OBJECT

public:
    static inline const QString anchorKey = QStringLiteral("WendlowSettingsAnchor");
    static constexpr int anchorDelayMs = 150;

    struct Parts
    {
        ModelContext &context;
        SpeechModelDownloads &downloads;
        HotkeyController &hotkeys;
        FloatingButtonControl &floatingButton;
        // None: the application's cleanup manager.
        Cleanup *cleanup = nullptr;
        // Whether speech models are on disk; empty functions take SpeechModel's own.
        SpeechModelFiles models = {};
    };

    explicit WendlowSettingsView(Parts parts, QWidget *parent = nullptr);

    DictationSection *dictation() const { return m_dictation; }
    SpeechModelSection *speech() const { return m_speech; }
    SettingsSection *cleanupSection() const { return m_cleanupSection; }
    CleanupAddOnSection *cleanup() const { return m_cleanup; }
    PrivacySection *privacy() const { return m_privacy; }
    TransferSection *transfer() const { return m_transfer; }
    AppSection *app() const { return m_app; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // The section with that scroll id, or none.
    SettingsSection *section(const QString &scrollId) const;
    // Where the scroll bar stands for a section at the top.
    int scrollPosition(SettingsSection *section) const;

    // Reads again what an import may have changed.
    void reloadFromDefaults();
    void scrollToAnchor();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scrollTo(const QString &scrollId);

    Parts m_parts;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    DictationSection *m_dictation = nullptr;
    SpeechModelSection *m_speech = nullptr;
    SettingsSection *m_cleanupSection = nullptr;
    CleanupAddOnSection *m_cleanup = nullptr;
    PrivacySection *m_privacy = nullptr;
    TransferSection *m_transfer = nullptr;
    AppSection *m_app = nullptr;
    QPointer<QPropertyAnimation> m_scrolling;
};
