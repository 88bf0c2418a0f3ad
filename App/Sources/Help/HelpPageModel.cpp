/*
 * Shows an HTML guide in a text browser and keeps the reader's heading, the search position and
 * the zoom in step with it. Loading fills the section tree and the folded text that searches run
 * on. A jump to an anchor stores its id in m_held; while that is set, heading tracking is off, and
 * a show, resize or new layout queues another hold() that puts the element back at the top. Keys,
 * mouse presses, scroll bar actions and successful searches clear it through release(), and
 * followScroll() takes over again. Listeners learn of new sections, another current heading or
 * another zoom through changed().
 */
#include "Help/HelpPageModel.h"

#include "Help/SmoothScroll.h"
#include "Store/Defaults.h"
#include "Surfaces/Brand.h"
#include "TextKit/FoldedText.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextLayout>
#include <QWheelEvent>

#include <cmath>

namespace {

HelpPageModel::PrintDialogAnswer &printAnswer()
{
    static HelpPageModel::PrintDialogAnswer answer;
    return answer;
}

// QFile wants resources as ":/Help/WendlowHelp.html", not as "qrc:/Help/WendlowHelp.html". A URL
// that is neither a resource nor a local file gives an empty string, which load() treats as no
// guide.
QString localPath(const QUrl &url)
{
    if (url.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + url.path();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

// The first anchor name of a block: a heading's id.
QString anchorOf(const QTextBlock &block)
{
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QStringList names = it.fragment().charFormat().anchorNames();
        for (const QString &name : names)
            if (!name.isEmpty())
                return name;
    }
    return QString();
}

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator
        || c == QChar::ParagraphSeparator;
}

} // namespace

HelpPageModel &HelpPageModel::shared()
{
    // Never deleted, so the browser is not destroyed after the QApplication during static
    // destruction.
    static HelpPageModel *model = new HelpPageModel;
    return *model;
}

QUrl HelpPageModel::guideUrl()
{
    return QUrl(QStringLiteral("qrc:/Help/WendlowHelp.html"));
}

HelpPageModel::HelpPageModel(const QUrl &guide, QObject *parent)
    : QObject(parent)
{
    m_browser = new QTextBrowser;
    // The browser would otherwise follow links itself; anchorClicked is still emitted, and
    // openLink() decides.
    m_browser->setOpenLinks(false);
    m_browser->setFrameShape(QFrame::NoFrame);
    m_browser->document()->setDocumentMargin(24);
    m_browser->installEventFilter(this);
    m_browser->viewport()->installEventFilter(this);
    m_basePixelSize = Brand::Font::body().pixelSize();
    m_browser->setFont(Brand::Font::body());
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpPageModel::openLink);
    // A programmatic setValue() emits valueChanged but not actionTriggered, so it does not count
    // as the reader moving on.
    QScrollBar *bar = m_browser->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &HelpPageModel::followScroll);
    // Dragging, clicking the track, the wheel and the page keys all act through the scroll bar.
    connect(bar, &QScrollBar::actionTriggered, this, &HelpPageModel::release);
    connect(m_browser->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &HelpPageModel::relaidOut);

    m_zoom = storedZoom(Defaults::shared().string(zoomKey));
    applyZoom();
    load(guide);
}

HelpPageModel::~HelpPageModel()
{
    // A parent widget that took the browser in may have deleted it already; the QPointer is then
    // null and deleting it does nothing.
    delete m_browser.data();
}

void HelpPageModel::load(const QUrl &guide)
{
    const QString path = localPath(guide);
    if (path.isEmpty() || !QFile::exists(path))
        return;
    m_browser->setSource(guide, QTextDocument::HtmlResource);
    readDocument();
}

void HelpPageModel::readDocument()
{
    m_sections = readSections(*m_browser->document());
    // Raw text has one character per document position, block ends included, so find() can use a
    // match's range as cursor positions.
    m_folded = std::make_unique<FoldedText>(m_browser->document()->toRawText());
    if (m_currentID.isEmpty() && !m_sections.isEmpty())
        m_currentID = m_sections.first().id;
    m_loaded = true;
    Q_EMIT changed();
}

QList<HelpSection> HelpPageModel::readSections(const QTextDocument &document)
{
    QList<HelpSection> sections;
    // A heading "A", a paragraph "x", a sub-heading "B" and a paragraph "y" give one section "A"
    // with the text " x B y" and the child "B".
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level == 2) {
            sections.append(HelpSection{anchorOf(block), block.text(), QString(), {}});
            continue;
        }
        // Whatever comes before the first section belongs to none.
        if (sections.isEmpty())
            continue;
        HelpSection &section = sections.last();
        if (level == 3)
            section.children.append(HelpSection{anchorOf(block), block.text(), QString(), {}});
        section.text += QLatin1Char(' ') + block.text();
    }
    return sections;
}

QString HelpPageModel::currentSectionID() const
{
    for (const HelpSection &section : m_sections) {
        if (section.id == m_currentID)
            return section.id;
        for (const HelpSection &child : section.children)
            if (child.id == m_currentID)
                return section.id;
    }
    return QString();
}

QString HelpPageModel::trimmed(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    // "  zoom\n" gives "zoom\n": trimming stops at a line break, even with more white space beyond
    // it.
    while (start < end && text.at(start).isSpace() && !isLineBreak(text.at(start)))
        ++start;
    while (end > start && text.at(end - 1).isSpace() && !isLineBreak(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QList<HelpSection> HelpPageModel::sections(const QString &query) const
{
    const QString needle = trimmed(query);
    if (needle.isEmpty())
        return m_sections;
    QList<HelpSection> found;
    for (const HelpSection &section : m_sections)
        if (FoldedText(section.title).contains(needle) || FoldedText(section.text).contains(needle))
            found.append(section);
    return found;
}

bool HelpPageModel::find(const QString &text)
{
    const QString needle = trimmed(text);
    QList<FoldedText::Range> matches;
    if (!needle.isEmpty() && m_folded)
        matches = m_folded->matches(needle);
    // m_findFrom and m_held stay as they are here, so a corrected search still starts at the
    // element last scrolled to.
    if (matches.isEmpty()) {
        unmark();
        return false;
    }
    // The match is brought into view: the reader is at it now.
    release();
    const int after = m_findFrom.value_or(m_browser->textCursor().selectionEnd());
    m_findFrom.reset();
    // The first match is the fallback that wraps around; the loop relies on ascending order. With
    // matches at 10 and 50 and a selection ending at 14, 50 is next; with the selection ending at
    // 54, no match starts late enough and 10 is taken.
    FoldedText::Range next = matches.first();
    for (const FoldedText::Range &match : matches) {
        if (match.start >= after) {
            next = match;
            break;
        }
    }
    QTextCursor cursor(m_browser->document());
    cursor.setPosition(int(next.start));
    cursor.setPosition(int(next.start + next.length), QTextCursor::KeepAnchor);
    m_browser->setTextCursor(cursor);
    m_browser->ensureCursorVisible();
    return true;
}

void HelpPageModel::unmark()
{
    QTextCursor cursor = m_browser->textCursor();
    if (!cursor.hasSelection())
        return;
    // Setting the cursor brings it into view: the reader's place is kept.
    QScrollBar *bar = m_browser->verticalScrollBar();
    const int top = bar->value();
    // The cursor stays at the end of the former match, so the next search goes on from there.
    cursor.clearSelection();
    m_browser->setTextCursor(cursor);
    bar->setValue(top);
}

double HelpPageModel::zoomStep(double requested)
{
    if (std::isnan(requested))
        return 1.0;
    if (requested <= minimumZoom)
        return minimumZoom;
    // 1.25 becomes 12.5, rounds away from zero to 13 and gives 1.3; 3 is first cut to 2.5.
    return std::round(std::min(requested, maximumZoom) * 10) / 10;
}

double HelpPageModel::storedZoom(const std::optional<QString> &stored)
{
    // Read as text, so that an infinity written by hand still opens at the nearest limit.
    bool ok = false;
    const double value = stored ? stored->trimmed().toDouble(&ok) : 0.0;
    if (!ok || std::isnan(value) || value <= 0)
        return 1.0;
    return std::clamp(value, minimumZoom, maximumZoom);
}

void HelpPageModel::zoom(double factor)
{
    const double level = zoomStep(factor);
    const bool differs = level != m_zoom;
    m_zoom = level;
    applyZoom();
    Defaults::shared().setNumber(zoomKey, level);
    if (differs)
        Q_EMIT changed();
}

void HelpPageModel::applyZoom()
{
    // Scaled from the base size, not the current one, so repeated zooming does not add up rounding
    // errors: a base of 13 at 1.1 gives 14.3, drawn as 14.
    QFont font = m_browser->font();
    // Whole pixels: a fractional size would be drawn at a size the screen does not have.
    font.setPixelSize(int(std::lround(m_basePixelSize * m_zoom)));
    m_browser->setFont(font);
}

void HelpPageModel::setCurrentID(const QString &id)
{
    if (id == m_currentID)
        return;
    m_currentID = id;
    Q_EMIT changed();
}

void HelpPageModel::followScroll()
{
    // While an element is held, the scrolling done to reach it must not make the headings on the
    // way current.
    if (!m_loaded || !m_held.isEmpty())
        return;
    const QTextDocument *document = m_browser->document();
    const QAbstractTextDocumentLayout *layout = document->documentLayout();
    const int offset = m_browser->verticalScrollBar()->value();
    QString candidate;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level != 2 && level != 3)
            continue;
        // With the view scrolled to 420, a heading at 500 sits at 80 and is a candidate; scrolled
        // to 400 it sits at 100 and ends the loop, since later headings are lower still.
        if (layout->blockBoundingRect(block).top() - offset >= spyLine)
            break;
        candidate = anchorOf(block);
    }
    if (candidate.isEmpty()) {
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            if (block.blockFormat().headingLevel() == 2) {
                candidate = anchorOf(block);
                break;
            }
    }
    if (candidate == m_lastSpied)
        return;
    m_lastSpied = candidate;
    if (!candidate.isEmpty())
        setCurrentID(candidate);
}

std::optional<int> HelpPageModel::anchorPosition(const QString &id) const
{
    const QTextDocument *document = m_browser->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorNames().contains(id))
                return it.fragment().position();
    return std::nullopt;
}

std::optional<int> HelpPageModel::anchorTop(const QString &id) const
{
    const auto position = anchorPosition(id);
    if (!position)
        return std::nullopt;
    const QTextBlock block = m_browser->document()->findBlock(*position);
    qreal top = m_browser->document()->documentLayout()->blockBoundingRect(block).top();
    // An anchor inside a long paragraph may sit on a later line: a block at 300 with that line at
    // 40 gives 340.
    if (const QTextLayout *text = block.layout()) {
        const QTextLine line = text->lineForTextPosition(*position - block.position());
        if (line.isValid())
            top += line.y();
    }
    return int(top);
}

void HelpPageModel::scroll(const QString &id, bool animated)
{
    // A search right after the scroll starts there, so it finds its text in the part reached.
    m_findFrom = anchorPosition(id);
    m_held = id;
    setCurrentID(id);
    hold(animated);
}

void HelpPageModel::relaidOut()
{
    if (m_held.isEmpty())
        followScroll();
    else
        queueHold();
}

bool HelpPageModel::isLaidOut() const
{
    return m_browser->isVisible() && m_browser->document()->pageSize().width() > 0;
}

void HelpPageModel::hold(bool animated)
{
    // Until the browser is on screen, its guide has no layout to scroll in: its showing and each
    // resize try again.
    if (m_held.isEmpty() || !isLaidOut())
        return;
    // The layout of a long guide runs on in steps: finish it, so that the target and the
    // scroll range are final.
    QTextDocument *document = m_browser->document();
    document->documentLayout()->blockBoundingRect(document->lastBlock());
    QScrollBar *bar = m_browser->verticalScrollBar();
    // A glide already on its way there goes on.
    const auto top = anchorTop(m_held);
    // The target is clamped to the bar's range: an anchor at 950 with a maximum of 800 compares as
    // 800. Otherwise an element near the end would look unreached and be scrolled to again each
    // time.
    if (top && qBound(bar->minimum(), *top, bar->maximum()) != SmoothScroll::destination(bar))
        SmoothScroll::to(bar, *top, animated);
    // Also where the end of the guide keeps the element below the line the reader is followed at.
    setCurrentID(m_held);
}

void HelpPageModel::queueHold()
{
    // After the browser has handled its resize, and outside the layout that reports a new size.
    if (m_held.isEmpty() || m_holdQueued)
        return;
    // One show can bring several resizes of the browser and its viewport; the flag merges them
    // into one hold().
    m_holdQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before hold(), because finishing the layout there can report a new size and
            // queue another round.
            m_holdQueued = false;
            hold(false);
        },
        Qt::QueuedConnection);
}

void HelpPageModel::release()
{
    if (m_held.isEmpty())
        return;
    m_held.clear();
    // The heading at the reader's line is read afresh at the next move.
    m_lastSpied.clear();
}

bool HelpPageModel::isInPageLink(const QUrl &link, const QUrl &page)
{
    if (!link.hasFragment())
        return false;
    // "#zoom" leaves nothing once its fragment is gone, and the guide's own address with "#zoom"
    // leaves the page itself; both stay here. The guide's address without a fragment does not
    // count.
    const QUrl without = link.adjusted(QUrl::RemoveFragment);
    return without.isEmpty() || without == page.adjusted(QUrl::RemoveFragment);
}

void HelpPageModel::openLink(const QUrl &link)
{
    if (isInPageLink(link, m_browser->source()))
        scroll(link.fragment(QUrl::FullyDecoded), true);
    else
        QDesktopServices::openUrl(link);
}

bool HelpPageModel::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Resize:
        queueHold();
        break;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
        release();
        break;
    default:
        break;
    }
    // Ctrl with the wheel zooms like the buttons, so the stored zoom stays the one shown.
    if (watched == m_browser->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // A wheel notch is 120 units: 240 gives two steps, or 0.2 more zoom. The event is
            // taken even when no step results, so the browser does not zoom the text itself.
            const int steps = wheel->angleDelta().y() / 120;
            if (steps != 0)
                zoom(m_zoom + 0.1 * steps);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void HelpPageModel::configure(QPrinter &printer) const
{
    printer.setPageMargins(QMarginsF(50, 54, 50, 54), QPageLayout::Point);
    printer.setDocName(QStringLiteral("Wendlow Guide"));
    printer.setCreator(QStringLiteral("Wendlow"));
}

void HelpPageModel::print(QPrinter &printer) const
{
    // A copy laid out on the printer's page: the text fits the paper's width and runs on as
    // many pages as it needs, inside the printer's margins.
    std::unique_ptr<QTextDocument> copy(m_browser->document()->clone());
    // The browser's font carries the zoom, so the zoom also sets the type size on paper.
    copy->setDefaultFont(m_browser->font());
    copy->setDocumentMargin(0);
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96;
    // Points become screen pixels, the unit the copy is laid out in: 495 by 734 points at 96 dpi
    // make 660 by about 979. An explicit height makes the document paginated, and
    // QTextDocument::print() then keeps these pages instead of adding margins and page numbers.
    copy->setPageSize(printer.pageLayout().paintRect(QPageLayout::Point).size() * (dpi / 72.0));
    copy->print(&printer);
}

void HelpPageModel::printOrSavePDF()
{
    // open() returns before the dialog is answered, so the connection below shares ownership and
    // keeps the printer alive for the dialog, which holds only a plain pointer.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    configure(*printer);
    if (printAnswer()) {
        if (printAnswer()(*printer))
            print(*printer);
        return;
    }
    QWidget *window = m_browser->isVisible() ? m_browser->window() : nullptr;
    auto *dialog = new QPrintDialog(printer.get(), window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (window)
        dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDialog::accepted, this, [this, printer] { print(*printer); });
    dialog->open();
}

void HelpPageModel::setPrintDialogForTesting(PrintDialogAnswer answer)
{
    // An empty function brings the real dialog back.
    printAnswer() = std::move(answer);
}
