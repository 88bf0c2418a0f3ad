/*
 * Builds a foldable card with the hotkey sentence, the numbered steps and a closing note, and
 * keeps its texts in line with the hotkey wording. The constructor creates the labels once, and
 * setWording() later replaces their texts in place. Folding goes through showOpen(), whether it
 * comes from the constructor, setOpen() or a click, but only a click emits toggled().
 */
#include "Pages/HowToCard.h"

#include "Pages/HomeCard.h"
#include "Pages/HowToRow.h"
#include "Surfaces/Brand.h"
#include "Surfaces/Symbol.h"

#include <QEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

HowToCard::HowToCard(const HotkeyWording &wording, bool trayAvailable, bool open, QWidget *parent)
    : QWidget(parent), m_trayAvailable(trayAvailable)
{
    auto *content = new QWidget;
    QVBoxLayout *column = HomeCard::column(content, 0);

    m_disclosure = new QToolButton(content);
    m_disclosure->setText(QStringLiteral("How it works"));
    m_disclosure->setFont(Brand::Font::bodySemibold());
    m_disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_disclosure->setAutoRaise(true);
    m_disclosure->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_disclosure, 0, Qt::AlignLeft);

    m_body = new QWidget(content);
    auto *steps = new QVBoxLayout(m_body);
    steps->setContentsMargins(0, 10, 0, 0);
    steps->setSpacing(12);
    // Starts empty; the setWording() call at the end of the constructor fills it in.
    m_hotkeyLine = HomeCard::note(QString(), m_body);
    steps->addWidget(m_hotkeyLine);
    const QStringList texts = HowToCard::steps(wording, trayAvailable);
    for (int i = 0; i < texts.size(); ++i) {
        auto *row = new HowToRow(i + 1, texts.at(i), m_body);
        // Kept in step order, so that setWording() can pair each label with its text by index.
        m_stepLabels << row->label();
        steps->addWidget(row);
    }
    QLabel *closing = HomeCard::note(closingLine(), m_body);
    closing->setContentsMargins(0, 2, 0, 0);
    steps->addWidget(closing);
    column->addWidget(m_body);
    HomeCard::wrap(this, content);

    setWording(wording);
    showOpen(open);
    // The state changes before the signal goes out, so a listener that asks isOpen() gets the same
    // value as the argument.
    connect(m_disclosure, &QToolButton::clicked, this, [this] {
        showOpen(!m_open);
        Q_EMIT toggled(m_open);
    });
}

bool HowToCard::isOpen() const
{
    return m_open;
}

void HowToCard::setOpen(bool open)
{
    showOpen(open);
}

void HowToCard::showOpen(bool open)
{
    // m_open, the chevron and the body's visibility are set together here, so they cannot
    // disagree.
    m_open = open;
    m_disclosure->setIcon(Symbol::icon(open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                                       palette().color(QPalette::PlaceholderText), 12));
    m_body->setVisible(open);
}

void HowToCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The chevron was made with the old palette's colour, so it is made again with the fold state
    // unchanged. The null check covers an event that arrives before the constructor has created
    // the button.
    if (event->type() == QEvent::PaletteChange && m_disclosure)
        showOpen(m_open);
}

void HowToCard::setWording(const HotkeyWording &wording)
{
    m_hotkeyLine->setText(hotkeyLine(wording));
    const QStringList texts = steps(wording, m_trayAvailable);
    // Only texts are replaced and no rows are added or removed, so steps() has to return the same
    // number of entries for every wording.
    for (int i = 0; i < m_stepLabels.size() && i < texts.size(); ++i)
        m_stepLabels.at(i)->setText(texts.at(i));
}

QString HowToCard::hotkeyLine(const HotkeyWording &wording)
{
    // Another sentence follows the summary directly, so the summary has to bring its own full
    // stop.
    return QStringLiteral("Your hotkey: ") + wording.summary() + QStringLiteral(" Change it in Settings.");
}

// A step's number is its position in this list plus one. The third text refers to "step 1", so
// reordering the entries means rewording it.
QStringList HowToCard::steps(const HotkeyWording &wording, bool trayAvailable)
{
    // Both variants begin with a comma because they continue wording.start(), which therefore must
    // not end in a full stop.
    const QString elsewhere = trayAvailable
        ? QStringLiteral(", or click the blue mic button above, the floating button, or Dictate in the panel.")
        : QStringLiteral(", or click the blue mic button above or the floating button.");
    return {
        QStringLiteral("In any app, click where you want the text: an email, a message, a document."),
        wording.start() + elsewhere,
        QStringLiteral("Talk, then ") + wording.stopNamingKey()
            + QStringLiteral(" (or click the red stop button). Wendlow goes back to the spot from step 1 and types "
                             "your words there."),
        QStringLiteral("Changed your mind? Press Esc once or click Cancel, and nothing is typed. History keeps the "
                       "recording for up to a day in case you want it back."),
    };
}

QString HowToCard::closingLine()
{
    return QStringLiteral("Wendlow never presses Return or sends anything for you. You always get a chance to read "
                          "it first.");
}
