/*
 * Fills a list with the licence files of a folder and shows the chosen file's text beside it, laid
 * out for the width of the text view. Showing the sheet runs load, which reads the folder and
 * picks the first row; picking a row runs choose, which reads the file into m_source and calls
 * layOut. A resize of the text view's viewport reaches layOut through the event filter. m_shown
 * holds the lines on display, one for each block of the text document, so a block number is an
 * index into it; the list's rows index m_entries in the same way.
 */
#include "Help/Divider.h"
#include "Help/LicensesSheet.h"

#include "Help/SidebarRowDelegate.h"
#include "Surfaces/Brand.h"
#include "Surfaces/BrandStyle.h"
#include "Surfaces/PlainToolTip.h"
#include "Surfaces/TextTone.h"

#include <QCollator>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>

namespace {

constexpr qint64 textLimit = 8 * 1024 * 1024;
constexpr int listWidth = 220;
constexpr int textMargin = 16;
constexpr int firstHeight = 520;
constexpr int smallestHeight = 400;

// The width of one character of a fixed-width font.
qreal columnWidth(const QFont &font)
{
    // The fraction matters: 7.8 pixels rounded to 8 would be 18 pixels out over 90 columns, more
    // than two characters.
    return QFontMetricsF(font).horizontalAdvance(QLatin1Char('0'));
}

// The file manager's order: letter case ignored, numbers by value, in the user's language
// (English where none is set: the C locale has no numeric ordering).
QCollator finderOrder()
{
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    // Puts "Foo 9" before "Foo 10"; compared character by character, the 1 would put "Foo 10"
    // first.
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace

// Builds the widgets but reads no file: the list stays empty until load runs, which showEvent sees
// to. The sizes come last, as they are measured from the finished divider, scroll bar and font.
LicensesSheet::LicensesSheet(const QString &folder, QWidget *parent)
    : QDialog(parent), m_folder(folder)
{
    setWindowTitle(QStringLiteral("Licenses"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    // Rows as the Help page's sidebar draws them, on the sheet's own background, inset as there.
    auto *side = new QWidget(this);
    side->setFixedWidth(listWidth);
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(8, 8, 8, 8);
    m_list = new QListWidget(side);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAccessibleName(QStringLiteral("Parts"));
    // A view does not own its delegate; as its parent, the list deletes it.
    m_list->setItemDelegate(new SidebarRowDelegate(m_list));
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Brings the viewport the hover events from which the row under the pointer is marked for the
    // delegate.
    m_list->viewport()->setAttribute(Qt::WA_Hover);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    sideLayout->addWidget(m_list);
    top->addWidget(side);
    QFrame *between = Divider::make(QFrame::VLine, this);
    top->addWidget(between);
    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setFont(Brand::Font::code());
    // The lines are laid out for the view's width; should a character be wider than the others
    // (a glyph from another font), the view wraps the line rather than scroll sideways.
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setAccessibleName(QStringLiteral("License text"));
    m_text->document()->setDocumentMargin(textMargin);
    // Always there, so that the viewport's width, and with it the number of columns, does not
    // depend on how long the text is.
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->viewport()->installEventFilter(this);
    top->addWidget(m_text, 1);
    column->addLayout(top, 1);
    column->addWidget(Divider::make(QFrame::HLine, this));

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(12, 12, 12, 12);
    auto *explained = new QLabel(explanation(), this);
    explained->setTextFormat(Qt::PlainText);
    explained->setFont(Brand::Font::callout());
    TextTone::apply(explained, TextTone::Secondary);
    bar->addWidget(explained);
    bar->addStretch(1);
    m_done = new QPushButton(QStringLiteral("Done"), this);
    BrandStyle::makeProminent(m_done);
    m_done->setDefault(true);
    bar->addWidget(m_done);
    column->addLayout(bar);

    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_list, &QListWidget::currentRowChanged, this, &LicensesSheet::choose);
    // Once the list has taken its new height or its rows: before that, it would scroll by the old.
    connect(m_list->verticalScrollBar(), &QScrollBar::rangeChanged, this, &LicensesSheet::keepChosenInView,
            Qt::QueuedConnection);

    // The view's width for a number of columns: the text's margins, the columns and the cursor.
    const int besideText = listWidth + between->sizeHint().width()
        + m_text->verticalScrollBar()->sizeHint().width() + 2 * m_text->frameWidth() + 2 * textMargin + 2;
    // Rounded up so that the columns really fit: at 7.83 pixels a character, 90 columns need
    // 704.7; 705 gives 90 back in columns(), 704 would give 89. columns() takes off the same
    // margins and 2 pixels that besideText adds, so the two must change together.
    const auto widthFor = [&](int columns) { return besideText + qCeil(columns * columnWidth(m_text->font())); };
    setMinimumSize(widthFor(fewestColumns), smallestHeight);
    resize(widthFor(laidOutColumns), firstHeight);
}

QString LicensesSheet::explanation()
{
    return QStringLiteral("Every part Wendlow is built with, and its license.");
}

QString LicensesSheet::displayName(const QString &id)
{
    // Both replacements mind letter case and work anywhere in the id, not just at its end:
    // "Foo-LICENSE-NOTICE" becomes "Foo (notice)".
    QString name = id;
    name.remove(QStringLiteral("-LICENSE"));
    name.replace(QStringLiteral("-NOTICE"), QStringLiteral(" (notice)"));
    return name;
}

QList<LicensesSheet::Entry> LicensesSheet::entriesIn(const QString &folder)
{
    QList<Entry> entries;
    const QDir dir(folder);
    if (!dir.exists())
        return entries;
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &file : files) {
        // Letter case counts, so "Foo.TXT" is left out. The test also ensures that the four
        // characters chopped off below are ".txt".
        if (file.suffix() != QStringLiteral("txt"))
            continue;
        const QString id = file.fileName().chopped(4);
        entries.append(Entry{id, displayName(id), file.filePath()});
    }
    const QCollator order = finderOrder();
    // Sorted by the name shown, not the id; names that compare equal keep the order in which the
    // folder gave them.
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const Entry &a, const Entry &b) { return order.compare(a.name, b.name) < 0; });
    return entries;
}

QString LicensesSheet::textOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.read(textLimit);
    // Stateless makes a character cut off at the end of the bytes an error, where the decoder
    // would otherwise wait for the rest of it in a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    // Asked only once the text is a QString: decode() does its work in that conversion, and the
    // error is not known before it.
    return decoder.hasError() ? QString() : text;
}

void LicensesSheet::load()
{
    m_entries = entriesIn(m_folder);
    // Keeps currentRowChanged from running choose while the rows are being replaced.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (const Entry &entry : m_entries) {
        auto *item = new QListWidgetItem(entry.name, m_list);
        item->setToolTip(PlainToolTip::of(entry.name));
    }
    m_list->setCurrentRow(m_entries.isEmpty() ? -1 : 0);
    // Called directly, as the signal is blocked. In an empty folder the row is -1, which clears
    // the text.
    choose(m_list->currentRow());
}

std::optional<LicensesSheet::Entry> LicensesSheet::chosen() const
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_entries.size())
        return std::nullopt;
    return m_entries.at(row);
}

void LicensesSheet::chooseEntry(int row)
{
    // A change of row runs choose through currentRowChanged. The row already chosen sends no
    // signal, so its text stays as it is scrolled and only the list moves.
    m_list->setCurrentRow(row);
    keepChosenInView();
}

void LicensesSheet::keepChosenInView()
{
    if (QListWidgetItem *item = m_list->currentItem())
        m_list->scrollToItem(item, QAbstractItemView::PositionAtCenter);
}

QString LicensesSheet::text() const
{
    return m_source;
}

int LicensesSheet::columns() const
{
    // The viewport's width already leaves out the frame and the scroll bar. With 754 pixels, 754 -
    // 32 - 2 leaves 720, which is 90 columns of 8 pixels. A view too narrow for one character
    // still counts as 1, the least LicenseLayout takes.
    const qreal room = m_text->viewport()->width() - 2 * m_text->document()->documentMargin() - 2;
    return std::max(1, int(room / columnWidth(m_text->font())));
}

void LicensesSheet::choose(int row)
{
    m_source = row >= 0 && row < m_entries.size() ? textOf(m_entries.at(row).path) : QString();
    layOut(true);
}

void LicensesSheet::layOut(bool force)
{
    const int now = columns();
    // The same number of columns would give the same lines, and setting the text again would lose
    // the cursor, the selection and the scroll position.
    if (!force && now == m_shownColumns)
        return;
    // Taken before m_shown is replaced, since the blocks on display match the old lines. It is a
    // line of the source because the index of a shown line changes with the width.
    const int top = force ? 0 : topSourceLine();
    m_shown = LicenseLayout::lines(m_source, now);
    m_shownColumns = now;
    QStringList lines;
    lines.reserve(m_shown.size());
    for (const LicenseLayout::Line &line : m_shown)
        lines.append(line.text);
    m_text->setPlainText(m_source.isEmpty() ? QString() : lines.join(u'\n'));
    if (top > 0)
        showSourceLine(top);
}

int LicensesSheet::topSourceLine() const
{
    // An empty document still has a block 0, while m_shown may have no line for it.
    const int block = m_text->cursorForPosition(QPoint(0, 0)).blockNumber();
    return block >= 0 && block < m_shown.size() ? m_shown.at(block).source : 0;
}

void LicensesSheet::showSourceLine(int line)
{
    const auto shown = std::find_if(m_shown.cbegin(), m_shown.cend(),
                                    [line](const LicenseLayout::Line &each) { return each.source >= line; });
    if (shown == m_shown.cend())
        return;
    // From the end, the view scrolls back just far enough: the line comes to its top.
    m_text->moveCursor(QTextCursor::End);
    m_text->setTextCursor(QTextCursor(m_text->document()->findBlockByNumber(int(shown - m_shown.cbegin()))));
}

bool LicensesSheet::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport has its new size by the time this event comes, so columns() measures the new
    // width. The event is then passed on, as the text view must handle it too.
    if (watched == m_text->viewport() && event->type() == QEvent::Resize)
        layOut(false);
    return QDialog::eventFilter(watched, event);
}

void LicensesSheet::showEvent(QShowEvent *event)
{
    // Each showing starts over at the first entry, whatever was chosen before.
    load();
    QDialog::showEvent(event);
}
