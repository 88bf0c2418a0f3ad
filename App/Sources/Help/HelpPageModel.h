#pragma once

#include "Help/HelpSection.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextBrowser>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class FoldedText;
class QPrinter;
class QTextDocument;

// The one model of the help guide: it owns the text browser that shows our HTML guide, reads
// the guide's sections from its headings, follows which heading the reader is at (the heading
// last above a line 90 pixels below the top), scrolls to an anchor, finds text with
// wrap-around, keeps the zoom (the document's font scaled, stored under "WendlowHelpZoom") and
// prints the guide or saves it as PDF. In-page links ("#…") stay in the browser; every other
// link is handed to the desktop.
//
// shared() is made the first time the Help page is built and kept for the life of the process,
// so the loaded guide, its scroll position, the current section and the zoom survive page
// switches. The page borrows browser() while it is shown. Main thread only.
class HelpPageModel : public QObject
{
    Q_OBJECT

public:
    static HelpPageModel &shared();

    static inline const QString zoomKey = QStringLiteral("WendlowHelpZoom");
    static constexpr double minimumZoom = 0.7;
    static constexpr double maximumZoom = 2.5;
    // The line below the top of the view that a heading must have crossed to be current.
    static constexpr int spyLine = 90;

    static QUrl guideUrl();

    // Loads the guide at once; a guide that does not exist leaves the model empty and unloaded.
    explicit HelpPageModel(const QUrl &guide = guideUrl(), QObject *parent = nullptr);
    ~HelpPageModel() override;

    QTextBrowser *browser() const { return m_browser; }
    const QList<HelpSection> &sections() const { return m_sections; }
    bool isLoaded() const { return m_loaded; }
    QString currentID() const { return m_currentID; }
    double zoomLevel() const { return m_zoom; }
    // The top-level section holding the current heading, or "".
    QString currentSectionID() const;

    // Every section whose title or text holds the trimmed query (case and accents ignored);
    // all of them for an empty query.
    QList<HelpSection> sections(const QString &query) const;
    // Selects the next match of the trimmed text after the current selection (after the
    // element scrolled to, right after a scroll), starting again at the top after the last
    // one. False when there is none (or nothing to look for); then no earlier match stays
    // marked.
    bool find(const QString &text);
    // Leaves no match marked; the guide stays where it is scrolled to.
    void unmark();
    // 0.7 or less gives 0.7; otherwise at most 2.5, in tenths. Applied and stored.
    void zoom(double factor);
    // Scrolls the element with that id to the top and makes it current at once. The element is
    // held there until the reader scrolls or searches: a guide that has no layout yet is scrolled
    // once it has one, and each new layout (another width, another zoom) brings the element back
    // to the top, so that it stays the current one.
    void scroll(const QString &id, bool animated);
    // The element a scroll holds at the top, or "" once the reader has moved on.
    QString heldID() const { return m_held; }
    // The print window ("Print to File (PDF)" saves a copy).
    void printOrSavePDF();
    // Prints the guide on a printer set up for it (margins, job title).
    void print(QPrinter &printer) const;

    // The zoom a request gives, and the zoom a stored value opens at: unset, not a number or
    // not above 0 opens at 1.0, anything else at the nearest value from 0.7 to 2.5.
    static double zoomStep(double requested);
    static double storedZoom(const std::optional<QString> &stored);
    // Whether the guide has an element with that id.
    bool hasAnchor(const QString &id) const { return anchorTop(id).has_value(); }
    static QList<HelpSection> readSections(const QTextDocument &document);
    // Without the white space at both ends, line breaks excepted.
    static QString trimmed(const QString &text);
    static bool isInPageLink(const QUrl &link, const QUrl &page);

    // Instead of the print window: answers whether to print, after setting the printer up.
    using PrintDialogAnswer = std::function<bool(QPrinter &)>;
    static void setPrintDialogForTesting(PrintDialogAnswer answer);

Q_SIGNALS:
    // Any of sections, isLoaded, currentID or zoomLevel changed.
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void load(const QUrl &guide);
    void readDocument();
    void applyZoom();
    void followScroll();
    void relaidOut();
    void setCurrentID(const QString &id);
    bool isLaidOut() const;
    void hold(bool animated);
    void queueHold();
    void release();
    void openLink(const QUrl &link);
    std::optional<int> anchorPosition(const QString &id) const;
    std::optional<int> anchorTop(const QString &id) const;
    void configure(QPrinter &printer) const;

    QPointer<QTextBrowser> m_browser;
    QList<HelpSection> m_sections;
    bool m_loaded = false;
    QString m_currentID;
    double m_zoom = 1.0;
    int m_basePixelSize = 13;
    QString m_lastSpied;
    QString m_held;
    bool m_holdQueued = false;
    std::optional<int> m_findFrom;
    std::unique_ptr<FoldedText> m_folded;
};
