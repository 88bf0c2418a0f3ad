#pragma once

#include <QString>
#include <QWidget>

class Cleanup;
class DownloadProgress;
class ExplainedRow;
class QLabel;
class QPushButton;
class SymbolLabel;

// The content of the AI cleanup section: what the optional cleanup model does, which state it
// is in, and the one action that fits: download, follow and cancel, try again, or remove after
// asking. Every state and action belongs to the cleanup manager; the section follows it.
class CleanupAddOnSection : public QWidget
{
    Q_OBJECT

public:
    enum class State { unavailable, installed, downloading, failed, notInstalled };

    // Decided in this order: a computer that cannot run it, installed, downloading, failed.
    static State state(bool unavailable, bool downloaded, bool downloading, bool failed);

    explicit CleanupAddOnSection(Cleanup &cleanup, QWidget *parent = nullptr);

    State shownState() const { return m_state; }
    SymbolLabel *unavailableLabel() const { return m_unavailable; }
    SymbolLabel *errorLabel() const { return m_error; }
    ExplainedRow *row() const { return m_row; }
    SymbolLabel *inUseLabel() const { return m_inUse; }
    QPushButton *removeButton() const { return m_remove; }
    DownloadProgress *progress() const { return m_progress; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *tryAgainButton() const { return m_tryAgain; }
    QPushButton *downloadButton() const { return m_download; }

    static QString headerTitle();
    static QString introTitle();
    static QString introText();
    static QString rowTitle();
    static QString unavailableText(const QString &reason);
    static QString explanation(State state);
    static QString downloadTitle();
    static QString removeToolTip();
    static QString removeTitle();
    static QString removeMessage();

private:
    void refresh();
    void askToRemove();

    Cleanup &m_cleanup;
    State m_state = State::notInstalled;
    SymbolLabel *m_unavailable = nullptr;
    SymbolLabel *m_error = nullptr;
    ExplainedRow *m_row = nullptr;
    SymbolLabel *m_inUse = nullptr;
    QPushButton *m_remove = nullptr;
    DownloadProgress *m_progress = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_tryAgain = nullptr;
    QPushButton *m_download = nullptr;
};
