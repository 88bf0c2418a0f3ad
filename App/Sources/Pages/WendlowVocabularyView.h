#pragma once

#include "Store/ExactFix.h"
#include "Store/NameTerm.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class Cleanup;
class LazyList;
class ModelContext;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class VocabularyRow;

// The Vocabulary page: exact fixes (rules that replace a mis-heard phrase in every transcript)
// and names & terms (hints only the AI cleanup reads), each added, changed and removed here and
// written to the store at once. A change replaces the old record only when the new texts are
// accepted. The names section says when the hints cannot work, and leads to the cleanup
// section of Settings. The lists follow the store and the note follows the cleanup model. Each
// list shows up to `listedRows` entries and scrolls inside its card beyond that; only the rows
// in view are built, so thousands of entries open as fast as a few.
class WendlowVocabularyView : public QWidget
{
    Q_OBJECT

public:
    static inline const QString settingsAnchorKey = QStringLiteral("WendlowSettingsAnchor");
    static constexpr int listedRows = 12;

    WendlowVocabularyView(ModelContext &context, Cleanup &cleanup, QWidget *parent = nullptr);

    QLineEdit *heardField() const { return m_heard; }
    QLineEdit *writtenField() const { return m_written; }
    QPushButton *fixButton() const { return m_addFix; }
    QPushButton *fixCancelButton() const { return m_cancelFix; }
    QLabel *fixMessageLabel() const { return m_fixMessage; }
    // The rows in view, in display order.
    QList<VocabularyRow *> fixRows() const;
    LazyList *fixList() const { return m_fixList; }
    QLabel *noFixesLabel() const { return m_noFixes; }
    ExactFix *editingFix() const { return m_editingFix; }

    QLineEdit *termField() const { return m_term; }
    QPushButton *termButton() const { return m_addTerm; }
    QPushButton *termCancelButton() const { return m_cancelTerm; }
    QLabel *termMessageLabel() const { return m_termMessage; }
    QList<VocabularyRow *> termRows() const;
    LazyList *termList() const { return m_termList; }
    QLabel *noTermsLabel() const { return m_noTerms; }
    NameTerm *editingTerm() const { return m_editingTerm; }

    QWidget *cleanupNote() const { return m_note; }
    QLabel *cleanupNoteLabel() const { return m_noteText; }
    QPushButton *getCleanupButton() const { return m_getCleanup; }

    // The Add or Save buttons and Return in the last field of their row.
    void addReplacement();
    void addWord();

    // "a, b, and 3 more" for five items; fewer than four are all listed.
    static QString shortList(const QStringList &items);
    // Ascending as a file manager orders names: case aside, digit runs by their value; stable.
    static QList<ExactFix *> sortedFixes(QList<ExactFix *> fixes);
    static QList<NameTerm *> sortedTerms(QList<NameTerm *> terms);
    static bool isBeforeByName(const QString &a, const QString &b);

    struct Note
    {
        QString text;
        bool offersCleanup = false;
    };
    // What the names section says about the cleanup model, if anything.
    static std::optional<Note> noteFor(bool unavailable, bool downloaded, bool downloading);

private:
    QWidget *makeExplainer();
    QWidget *makeFixes();
    QWidget *makeTerms();
    void storeChanged();
    void rebuildLists();
    QWidget *fixRow(int row, QWidget *kept);
    QWidget *termRow(int row, QWidget *kept);
    // The list as high as its rows, up to listedRows of them.
    static void fitList(LazyList *list, qsizetype rows, int rowHeight);
    void refreshButtons();
    void refreshNote();
    void setFixMessage(const std::optional<QString> &message);
    void setTermMessage(const std::optional<QString> &message);
    void changeFix(ExactFix *fix);
    void changeTerm(NameTerm *term);
    void removeFix(ExactFix *fix);
    void removeTerm(NameTerm *term);
    void cancelFix();
    void cancelTerm();

    ModelContext &m_context;
    Cleanup &m_cleanup;
    QPointer<ExactFix> m_editingFix;
    QPointer<NameTerm> m_editingTerm;
    bool m_rebuildPosted = false;

    QLineEdit *m_heard = nullptr;
    QLineEdit *m_written = nullptr;
    QPushButton *m_addFix = nullptr;
    QPushButton *m_cancelFix = nullptr;
    QLabel *m_fixMessage = nullptr;
    QLabel *m_noFixes = nullptr;
    LazyList *m_fixList = nullptr;
    QList<ExactFix *> m_fixes; // in display order
    QHash<QUuid, ExactFix *> m_fixIds;

    QLineEdit *m_term = nullptr;
    QPushButton *m_addTerm = nullptr;
    QPushButton *m_cancelTerm = nullptr;
    QLabel *m_termMessage = nullptr;
    QLabel *m_noTerms = nullptr;
    LazyList *m_termList = nullptr;
    QList<NameTerm *> m_terms; // in display order
    QHash<QUuid, NameTerm *> m_termIds;
    int m_fixRowHeight = 0;
    int m_termRowHeight = 0;

    QWidget *m_note = nullptr;
    QLabel *m_noteText = nullptr;
    QPushButton *m_getCleanup = nullptr;
};
