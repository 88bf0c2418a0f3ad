#pragma once

#include "Pages/GoodToKnowCard.h"
#include "Pages/LastTextCard.h"
#include "Pages/Readiness.h"
#include "Pages/ReadinessCard.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class DictateCard;
class DictationSession;
class HotkeyController;
class HowToCard;
class Permissions;
class QLabel;
class QVBoxLayout;

// The Home page: the dictate card with the big button, what still needs setting up (checked
// every 2 seconds from the permissions' last reading), the last dictated text, a few tips and
// how the hotkey works. It starts, stops and cancels through the hotkey controller and the
// session, as the hotkey and the tray menu do, and keeps nothing of the dictation itself.
class WendlowHomeView : public QWidget
{
    Q_OBJECT

public:
    static inline const QString goodToKnowDismissedKey = QStringLiteral("homeGoodToKnowDismissed");
    static inline const QString howToOpenKey = QStringLiteral("homeHowToOpen");
    static inline const QString howToFoldedOnceKey = QStringLiteral("homeHowToFoldedOnce");
    static constexpr int readinessRefreshMs = 2000;

    WendlowHomeView(DictationSession &session, HotkeyController &hotkeys, Permissions &permissions,
                    QWidget *parent = nullptr);

    DictateCard *dictateCard() const { return m_dictate; }
    // None while nothing needs setting up.
    ReadinessCard *readinessCard() const { return m_readinessCard; }
    // None until a dictation has left a text.
    LastTextCard *lastTextCard() const { return m_lastText; }
    // None once dismissed.
    GoodToKnowCard *goodToKnowCard() const { return m_goodToKnow; }
    HowToCard *howToCard() const { return m_howTo; }
    QLabel *footerLink() const { return m_footerLink; }
    Readiness readiness() const { return m_readiness; }

    // A fresh readiness from the permissions; the 2-second timer calls it.
    void refreshReadiness();

    static QString footerText();
    static QString footerLinkText();
    static QString footerAddress();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showSession();
    void showLastText();
    void lastDictationChanged();
    void bigButtonClicked();
    void run(Readiness::Step step);
    QWidget *makeFooter();
    void writeFooterLink();

    DictationSession &m_session;
    HotkeyController &m_hotkeys;
    Permissions &m_permissions;
    bool m_trayAvailable = false;
    Readiness m_readiness;
    QTimer m_refresh;
    QVBoxLayout *m_column = nullptr;
    DictateCard *m_dictate = nullptr;
    QPointer<ReadinessCard> m_readinessCard;
    QPointer<LastTextCard> m_lastText;
    QPointer<GoodToKnowCard> m_goodToKnow;
    HowToCard *m_howTo = nullptr;
    QLabel *m_footerLink = nullptr;
};
