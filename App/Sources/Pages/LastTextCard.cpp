/*
 * Shows the last dictation with its copy buttons and a caption on where else it is kept.
 * setTexts() is the one entry for new content: it picks the text to show, remembers it in m_shown
 * for the Copy button, and updates the label, the Copy Original button and the caption together.
 * Until its first call the card has no text and Copy does nothing.
 */
#include "Pages/LastTextCard.h"

#include "Pages/HomeCard.h"
#include "Session/LastDictation.h"
#include "Surfaces/Brand.h"
#include "Surfaces/PlainClipboard.h"
#include "Surfaces/TextTone.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

LastTextCard::LastTextCard(QWidget *parent)
    : QWidget(parent)
{
    auto *content = new QWidget;
    QVBoxLayout *column = HomeCard::column(content, 10);

    auto *header = new QHBoxLayout;
    header->addWidget(HomeCard::headline(QStringLiteral("Your last dictation"), content));
    header->addStretch(1);
    m_copyOriginal = new QPushButton(QStringLiteral("Copy Original"), content);
    m_copyOriginal->setToolTip(copyOriginalToolTip());
    // Keeps Return from pressing the button if the card sits in a dialog, where push buttons are
    // otherwise auto-default.
    m_copyOriginal->setAutoDefault(false);
    header->addWidget(m_copyOriginal);
    m_copy = new QPushButton(QStringLiteral("Copy"), content);
    m_copy->setAutoDefault(false);
    header->addWidget(m_copy);
    column->addLayout(header);

    m_text = new QLabel(content);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFont(Brand::Font::body());
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // At most six lines show; the rest is cut, and Copy still copies all of it.
    m_text->setMaximumHeight(QFontMetrics(m_text->font()).lineSpacing() * maximumLines + 2);
    column->addWidget(m_text);

    m_caption = new QLabel(content);
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setWordWrap(true);
    m_caption->setFont(Brand::Font::caption());
    TextTone::apply(m_caption, TextTone::Secondary);
    column->addWidget(m_caption);
    HomeCard::wrap(this, content);

    // Copies the remembered string and not the label's selection. Without a text the clipboard
    // stays as it is.
    connect(m_copy, &QPushButton::clicked, this, [this] {
        if (m_shown)
            PlainClipboard::put(*m_shown);
    });
    // The card keeps only the text it shows, so the original is copied by the shared LastDictation
    // and not from here.
    connect(m_copyOriginal, &QPushButton::clicked, this, [] { LastDictation::shared().copyOriginal(); });
}

// An empty string counts as missing: a cleaned text of "" with an original of "hi" gives "hi", and
// two empty or absent texts give nullopt.
std::optional<QString> LastTextCard::shownText(const std::optional<QString> &cleaned, const std::optional<QString> &original)
{
    if (cleaned && !cleaned->isEmpty())
        return cleaned;
    if (original && !original->isEmpty())
        return original;
    return std::nullopt;
}

void LastTextCard::setTexts(const std::optional<QString> &cleaned, const std::optional<QString> &original, bool historyOff,
                            bool inHistory)
{
    m_shown = shownText(cleaned, original);
    m_text->setText(m_shown.value_or(QString()));
    // Uses the same test as shownText(). Without a cleaned text the original is already on show,
    // and this button would only repeat Copy.
    m_copyOriginal->setVisible(cleaned && !cleaned->isEmpty());
    m_caption->setText(caption(historyOff, inHistory));
}

QString LastTextCard::caption(bool historyOff, bool inHistory)
{
    // Tested first because inHistory has no bearing while History is off; otherwise a text left
    // out by the user's own setting would be reported as a failed save.
    if (historyOff)
        return QStringLiteral("Kept only until you quit, so you can paste it again if it didn’t land.");
    if (!inHistory)
        return notKeptCaption();
    return QStringLiteral("Also saved in History on this computer. You can turn that off in Settings > Keep history.");
}

QString LastTextCard::notKeptCaption()
{
    return QStringLiteral("Wendlow couldn’t save this in History, so it’s kept only until you quit.");
}

QString LastTextCard::copyOriginalToolTip()
{
    return QStringLiteral("The words exactly as heard, before cleanup");
}
