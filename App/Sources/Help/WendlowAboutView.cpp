/*
 * Lays out the About page as two sections inside a scroll area and wires their buttons, links and
 * switch. The constructor builds both sections, then watches the viewport for width changes and
 * the defaults for a section id to scroll to. Sections are registered by id as they are built, and
 * that map is what an anchor is looked up in. Later events only adjust what exists: a resize may
 * turn the support row, and a palette change redraws the links. The static text functions feed the
 * labels and tool tips.
 */
#include "Help/WendlowAboutView.h"

#include "Help/CopySupportInfoButton.h"
#include "Help/LicensesSheet.h"
#include "Help/SmoothScroll.h"
#include "Services/AppActions.h"
#include "Services/AppTheme.h"
#include "Services/Updater.h"
#include "Store/Defaults.h"
#include "Surfaces/Brand.h"
#include "Surfaces/CardBackground.h"
#include "Surfaces/ExplainedRow.h"
#include "Surfaces/PlainToolTip.h"
#include "Surfaces/Switch.h"
#include "Surfaces/TextTone.h"
#include "Surfaces/WendlowMarkView.h"
#include "TextKit/AppVersion.h"
#include "TextKit/SupportInfo.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Address and text are both escaped because they go into markup: an ampersand in the address
// becomes &amp; and cannot break the attribute. The colour is written into the markup too, so a
// label must be drawn again when the theme changes.
void drawLink(QLabel *label, const QString &text, const QUrl &target)
{
    label->setText(QStringLiteral("<a href=\"%1\" style=\"color: %2; text-decoration: underline;\">%3</a>")
                       .arg(QString::fromUtf8(target.toEncoded()).toHtmlEscaped(),
                            Brand::brandText(AppTheme::shared().isDark()).name(), text.toHtmlEscaped()));
}

// A link drawn as underlined text in the brand text colour; it opens through the desktop.
QLabel *linkLabel(const QString &text, const QUrl &target, const QString &toolTip, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    drawLink(label, text, target);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The label must not open links itself, or it would not emit linkActivated, which the handler
    // below relies on.
    label->setOpenExternalLinks(false);
    label->setCursor(Qt::PointingHandCursor);
    if (!toolTip.isEmpty())
        label->setToolTip(toolTip.toHtmlEscaped());
    label->setAccessibleName(text);
    // The target is captured by value and the label is the context, so the handler needs nothing
    // from the caller and ends with the label.
    QObject::connect(label, &QLabel::linkActivated, label, [target] { QDesktopServices::openUrl(target); });
    return label;
}

QLabel *plainLabel(const QString &text, const QFont &font, bool secondary, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    if (secondary)
        TextTone::apply(label, TextTone::Secondary);
    return label;
}

// A card whose content takes the card's whole width, so that its texts wrap at that width and
// the controls after a flexible space sit at its trailing edge.
QWidget *card(QWidget *content, QWidget *parent)
{
    auto *filler = new QWidget(parent);
    auto *layout = new QVBoxLayout(filler);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    auto *background = new CardBackground(filler, CardBackground::Look::plain(), parent);
    // An empty alignment lets the layout stretch the filler over its whole cell; with an alignment
    // set it would keep to its size hint.
    background->layout()->setAlignment(filler, Qt::Alignment());
    return background;
}

} // namespace

// The permissions are held by reference, not copied, so they must outlive the page.
WendlowAboutView::WendlowAboutView(const Permissions &permissions, QWidget *parent)
    : QWidget(parent), m_permissions(permissions)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // With no horizontal scroll bar, anything wider than the viewport would be cut off. Texts
    // therefore wrap and the support row can turn.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    auto *content = new QWidget(m_scroll);
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(8);
    column->addWidget(makeUpdatesSection());
    column->addSpacing(14);
    column->addWidget(makeMadeBySection());
    column->addStretch(1);
    m_scroll->setWidget(content);
    // The viewport narrows when the vertical scroll bar comes.
    m_scroll->viewport()->installEventFilter(this);

    connect(&Defaults::shared(), &Defaults::changed, this, [this](const QString &key) {
        // Clearing the key in followAnchor may lead back here; the empty id then ends it.
        if (key == anchorKey)
            followAnchor();
    });
    // Picks up an id stored before this page existed, for which the connection above came too
    // late.
    followAnchor();
}

QWidget *WendlowAboutView::makeUpdatesSection()
{
    Updater &updater = Updates::controller();
    const bool hasAddress = updater.hasAddress();
    // Without a usable address this is the phrase "its update server", so the texts built from it
    // still read as sentences.
    const QString host = hostOf(updater.feedAddress());

    auto *body = new QWidget(this);
    auto *rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 4, 0, 4);
    header->setSpacing(16);
    auto *mark = new WendlowMarkView(WendlowMarkView::Style::icon(), body);
    mark->setFixedSize(64, 64);
    header->addWidget(mark, 0, Qt::AlignVCenter);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(3);
    lines->addWidget(plainLabel(QStringLiteral("Wendlow"), Brand::Font::stepTitle(), false, body));
    m_version = plainLabel(versionLine(AppVersion::current()), Brand::Font::callout(), true, body);
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_version->setWordWrap(true);
    lines->addWidget(m_version);
    QLabel *taglineLabel = plainLabel(tagline(), Brand::Font::callout(), true, body);
    taglineLabel->setWordWrap(true);
    lines->addWidget(taglineLabel);
    // The texts take the stretch and wrap; the button keeps the trailing edge.
    header->addLayout(lines, 1);
    m_check = new QPushButton(QStringLiteral("Check for Updates…"), body);
    // The page's buttons are all at the large control size, so that they have one height.
    m_check->setProperty("controlSize", QStringLiteral("large"));
    m_check->setAutoDefault(false);
    m_check->setEnabled(hasAddress);
    m_check->setToolTip(PlainToolTip::of(hasAddress ? checkToolTip(host) : Updater::noAddressText()));
    header->addWidget(m_check, 0, Qt::AlignVCenter);
    rows->addLayout(header);

    m_automatic = new Switch(updateTitle(), body);
    // The stored choice, also without an address: the note under the row says why it is kept.
    m_automatic->setChecked(updater.automaticallyChecksForUpdates());
    m_automatic->setEnabled(hasAddress);
    m_updateRow = new ExplainedRow(updateTitle(), updateExplanation(host), QStringLiteral("wendlow-and-updates"),
                                   m_automatic, body);
    rows->addWidget(m_updateRow);
    // Made only in this case, so m_noAddressNote stays null when there is an address.
    if (!hasAddress) {
        m_noAddressNote = plainLabel(noAddressNoteText(), Brand::Font::callout(), true, body);
        m_noAddressNote->setWordWrap(true);
        rows->addWidget(m_noAddressNote);
    }

    connect(m_check, &QPushButton::clicked, this, [] { Updates::controller().checkForUpdates(); });
    // Only the user's own changes reach the updater; building the page writes nothing.
    connect(m_automatic, &Switch::toggled, this,
            [](bool on) { Updates::controller().setAutomaticallyChecksForUpdates(on); });

    QWidget *section = card(body, this);
    m_sections.insert(QStringLiteral("updates"), section);
    return section;
}

QWidget *WendlowAboutView::makeMadeBySection()
{
    auto *holder = new QWidget(this);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    QFont headerFont = Brand::Font::callout();
    headerFont.setWeight(QFont::DemiBold);
    auto *title = plainLabel(QStringLiteral("Made by"), headerFont, true, holder);
    title->setContentsMargins(4, 0, 0, 0);
    column->addWidget(title);

    auto *body = new QWidget(holder);
    auto *rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);

    auto *maker = new QHBoxLayout;
    maker->setSpacing(6);
    QFont makerFont = Brand::Font::body();
    makerFont.setWeight(QFont::Medium);
    maker->addWidget(plainLabel(makerLine(), makerFont, false, body));
    // The visible link text is the host of this address. changeEvent derives both again in the
    // same way, so the two places must agree.
    const QUrl makerUrl(makerAddress());
    m_makerLink = linkLabel(makerUrl.host(), makerUrl, makerToolTip(), body);
    m_makerLink->setFont(Brand::Font::body());
    maker->addWidget(m_makerLink);
    maker->addStretch(1);
    rows->addLayout(maker);

    // A QBoxLayout rather than a QHBoxLayout, because its direction is changed later.
    // fitSupportRow expects the texts as item 0 and the button beside them, so the order of adding
    // matters.
    m_supportRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_supportRow->setSpacing(6);
    auto *supportTexts = new QHBoxLayout;
    supportTexts->setSpacing(6);
    supportTexts->addWidget(plainLabel(QStringLiteral("Questions or ideas?"), Brand::Font::callout(), true, body));
    const QString address = SupportInfo::supportAddress();
    m_supportLink = linkLabel(address, QUrl(QStringLiteral("mailto:") + address), QString(), body);
    m_supportLink->setFont(Brand::Font::callout());
    supportTexts->addWidget(m_supportLink);
    supportTexts->addStretch(1);
    m_supportRow->addLayout(supportTexts, 1);
    // The button's parent must be the card's body: fitSupportRow finds the body through it.
    m_support = new CopySupportInfoButton(m_permissions, body);
    m_support->setProperty("controlSize", QStringLiteral("large"));
    m_supportRow->addWidget(m_support, 0, Qt::AlignTrailing | Qt::AlignVCenter);
    rows->addLayout(m_supportRow);

    m_credits = plainLabel(credits(), Brand::Font::callout(), true, body);
    m_credits->setWordWrap(true);
    rows->addWidget(m_credits);

    auto *licences = new QHBoxLayout;
    licences->addStretch(1);
    m_licenses = new QPushButton(QStringLiteral("Licenses…"), body);
    m_licenses->setProperty("controlSize", QStringLiteral("large"));
    m_licenses->setAutoDefault(false);
    m_licenses->setToolTip(licensesToolTip().toHtmlEscaped());
    licences->addWidget(m_licenses);
    rows->addLayout(licences);
    connect(m_licenses, &QPushButton::clicked, this, &WendlowAboutView::openLicenses);

    column->addWidget(card(body, holder));
    // The holder is registered rather than the card, so scrolling to this section brings its "Made
    // by" heading into view as well.
    m_sections.insert(QStringLiteral("made-by"), holder);
    return holder;
}

void WendlowAboutView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitSupportRow();
}

bool WendlowAboutView::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport can change width while the page itself keeps its size, so resizeEvent alone
    // would miss it.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        fitSupportRow();
    return QWidget::eventFilter(watched, event);
}

// The support button goes under the texts where the card is too narrow for both side by side.
void WendlowAboutView::fitSupportRow()
{
    QWidget *body = m_support ? m_support->parentWidget() : nullptr;
    QWidget *content = m_scroll->widget();
    if (!body || !content)
        return;
    // What margins and card padding take from the content's width. With content 600 and body 520
    // this is 80, so a viewport of 586 leaves room for 506. The body's own width is no measure of
    // the room, since a row that is too wide can hold the content wider than the viewport.
    const int beside = content->width() - body->width();
    const int room = m_scroll->viewport()->width() - beside;
    QLayoutItem *texts = m_supportRow->itemAt(0);
    // Always the width for side by side, whatever the present direction, so the result does not
    // flip back and forth. Texts of 300, spacing 6 and a button of 180 need 486: they fit in 506
    // but go one above the other in 460.
    const int needed = texts->sizeHint().width() + m_supportRow->spacing() + m_support->sizeHint().width();
    const auto direction = needed > room ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    // Setting the direction makes the layout work again, so it is left alone when nothing changes.
    if (m_supportRow->direction() != direction)
        m_supportRow->setDirection(direction);
}

void WendlowAboutView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The support link is made after the maker link, so when it exists both do. Change events can
    // come before either.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) && m_supportLink) {
        const QUrl maker(makerAddress());
        drawLink(m_makerLink, maker.host(), maker);
        const QString address = SupportInfo::supportAddress();
        drawLink(m_supportLink, address, QUrl(QStringLiteral("mailto:") + address));
    }
}

void WendlowAboutView::openLicenses()
{
    // One sheet at a time. The sheet deletes itself on closing, which resets this QPointer to null
    // and lets the button open a new one.
    if (m_sheet)
        return;
    auto *sheet = new LicensesSheet(LicensesSheet::bundledFolder, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    WindowShortcuts::install(sheet);
    m_sheet = sheet;
    // Returns at once; the sheet blocks its parent window but not the event loop.
    sheet->open();
}

void WendlowAboutView::followAnchor()
{
    const QString id = Defaults::shared().string(anchorKey).value_or(QString());
    if (id.isEmpty())
        return;
    // The wait gives the layout time to place the sections, as y() means little before that. The
    // page is the timer's context, so nothing runs if it is destroyed first, and the id then stays
    // stored.
    QTimer::singleShot(150, this, [this, id] {
        if (QWidget *target = m_sections.value(id))
            SmoothScroll::to(m_scroll->verticalScrollBar(), target->y(), true);
        // Cleared for an unknown id as well, so that it does not linger for the next visit.
        Defaults::shared().setString(anchorKey, QString());
    });
}

QString WendlowAboutView::makerName()
{
    return QStringLiteral("Pardu");
}

QString WendlowAboutView::makerAddress()
{
    return QStringLiteral("https://pardu.com");
}

QString WendlowAboutView::tagline()
{
    return QStringLiteral("Your spoken words, written right.");
}

QString WendlowAboutView::versionLine(const AppVersion &version)
{
    const QString display = version.display().trimmed();
    // An empty or blank version reads "Version unknown".
    return QStringLiteral("Version ") + (display.isEmpty() ? QStringLiteral("unknown") : display);
}

QString WendlowAboutView::hostOf(const QString &feedAddress)
{
    // Text without a scheme, such as "feeds/latest", is taken as a path and has no host, so the
    // general phrase is used.
    const QString host = QUrl(feedAddress.trimmed(), QUrl::StrictMode).host();
    return host.isEmpty() ? QStringLiteral("its update server") : host;
}

QString WendlowAboutView::checkToolTip(const QString &host)
{
    return QStringLiteral("Ask %1 whether a newer Wendlow is out").arg(host);
}

QString WendlowAboutView::updateTitle()
{
    return QStringLiteral("Check for updates automatically");
}

QString WendlowAboutView::updateExplanation(const QString &host)
{
    return QStringLiteral("When Wendlow opens, and once a day, it asks %1 whether a newer version is out, and tells "
                          "you. It sends nothing about you or your words. Every update is free.")
        .arg(host);
}

QString WendlowAboutView::noAddressNoteText()
{
    return QStringLiteral("This copy of Wendlow has no update address, so it cannot look for updates. The switch "
                          "keeps your choice for a copy that has one.");
}

QString WendlowAboutView::makerLine()
{
    return QStringLiteral("A project by ") + makerName();
}

QString WendlowAboutView::makerToolTip()
{
    return QStringLiteral("Open %1 in your browser").arg(makerAddress());
}

QString WendlowAboutView::credits()
{
    // Shown in a plain label, so "Licenses…" here is text and not a link. It repeats the title of
    // the button below it; change the two together.
    return QStringLiteral(
        "Speech recognition by NVIDIA Parakeet (CC BY 4.0) on sherpa-onnx (Apache 2.0) with ONNX Runtime (MIT), "
        "AI cleanup by Qwen 3 (Apache 2.0) on Wendlow’s own runtime with OpenBLAS (BSD 3-Clause), "
        "updates by Wendlow’s own updater with OpenSSL (Apache 2.0). "
        "Everything runs on this computer: no account, no subscription, no cloud. "
        "Click Licenses… for the full license of every part.");
}

QString WendlowAboutView::licensesToolTip()
{
    return QStringLiteral("The full license of every part Wendlow is built with");
}
