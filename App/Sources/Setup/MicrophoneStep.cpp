/*
 * Shows a system default row and one row for each connected microphone, and stores the one that is
 * clicked. m_microphones holds the devices last read, m_rows their widgets in the same order, and
 * m_chosen the selected id, empty for the system default. Refresh reads the devices and rebuilds
 * the rows; a click only changes the choice and repaints the selection through showChoice().
 */
#include "Setup/MicrophoneStep.h"

#include "CaptureKit/Microphones.h"
#include "Setup/GrowingScrollArea.h"
#include "Setup/PlainButton.h"
#include "Setup/SetupChoice.h"
#include "Setup/SetupRow.h"
#include "Setup/StepTitle.h"
#include "Surfaces/Brand.h"
#include "Surfaces/Symbol.h"
#include "Surfaces/TextTone.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Serves as both the button's icon size and the size the symbol is drawn at, so the two agree.
constexpr int refreshSymbolSide = 14;
constexpr int leastListHeight = 170;

} // namespace

MicrophoneStep::MicrophoneStep(QWidget *parent)
    : QWidget(parent), m_microphones(Microphones::connected()), m_chosen(Microphones::chosen())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new StepTitle(title(), subtitle(), this));

    QFont header = Brand::Font::callout();
    header.setWeight(QFont::Medium);
    // The header, the rows' cards and the message share the edges of the setup buttons, in
    // from the column by the room of a card's shadow.
    constexpr int edge = SetupRow::shadowRoom;
    auto *headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(edge, 0, edge, 8);
    m_header = new QLabel(QStringLiteral("Available microphones"), this);
    m_header->setFont(header);
    TextTone::apply(m_header, TextTone::Secondary);
    headerRow->addWidget(m_header);
    headerRow->addStretch(1);
    m_refresh = new PlainButton(QStringLiteral("Refresh"), this);
    m_refresh->setFont(header);
    m_refresh->setIconSize(QSize(refreshSymbolSide, refreshSymbolSide));
    // Called directly for the first painting, since changeEvent() only answers later palette
    // changes.
    paintRefresh();
    headerRow->addWidget(m_refresh);
    layout->addLayout(headerRow);

    // Made without a parent; the scroll area below takes ownership of it.
    auto *listArea = new QWidget;
    listArea->setAutoFillBackground(false);
    m_list = new QVBoxLayout(listArea);
    m_list->setContentsMargins(0, 2, 0, 2);
    m_list->setSpacing(10);
    // Made once and kept across rebuilds, unlike the rows. Its parent widget is also how rebuild()
    // finds the list area for new rows.
    m_none = new QLabel(noMicrophoneText(), listArea);
    m_none->setFont(Brand::Font::setupText());
    m_none->setWordWrap(true);
    m_none->setContentsMargins(edge, 0, edge, 0);
    TextTone::apply(m_none, TextTone::Warning);
    // As tall as its rows where the window has the room, at least two rows and a part of the
    // third, and scrolling when the window is shorter.
    m_scroll = new GrowingScrollArea(listArea, leastListHeight, this);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Beside the rows' cards a scroll bar ends at their edge, not at the column's.
    auto *listRow = new QHBoxLayout;
    listRow->setContentsMargins(0, 0, 0, 0);
    listRow->addWidget(m_scroll);
    layout->addLayout(listRow);
    // The layout is held weakly, so a signal that arrives after it has been deleted does nothing.
    connect(m_scroll, &GrowingScrollArea::scrollBarShown, this, [listRow = QPointer(listRow)](bool shown) {
        if (listRow)
            listRow->setContentsMargins(0, 0, shown ? edge : 0, 0);
    });

    connect(m_refresh, &PlainButton::clicked, this, &MicrophoneStep::refresh);
    rebuild();
}

void MicrophoneStep::refresh()
{
    // Only the devices are read again. m_chosen stays, so a chosen microphone that has been
    // plugged in since gets its selection back in rebuild().
    m_microphones = Microphones::connected();
    rebuild();
}

void MicrophoneStep::rebuild()
{
    // The rows are deleted at once, not later, so this must not run from a row's own click signal.
    // choose() therefore calls showChoice() and not rebuild().
    qDeleteAll(m_rows);
    m_rows.clear();
    // Null on the first call, where delete does nothing. Deleting a widget also takes it out of
    // its layout.
    delete m_systemDefault;
    // Taken out so that it can be added again after the new system default row; left in place it
    // would come before it.
    m_list->removeWidget(m_none);

    const auto now = Microphones::systemDefaultName();
    // The second text names the current default device, or stays empty when no name is known.
    m_systemDefault = new SetupChoice(QStringLiteral("laptopcomputer"), systemDefaultTitle(),
                                      now ? nowText(*now) : QString(), m_none->parentWidget());
    m_list->addWidget(m_systemDefault);
    connect(m_systemDefault, &SetupChoice::clicked, this, [this] { choose(std::nullopt); });
    m_list->addWidget(m_none);
    // The system default row remains even when no microphone is connected.
    m_none->setVisible(m_microphones.isEmpty());
    for (const Microphone &microphone : m_microphones) {
        auto *row = new SetupChoice(QStringLiteral("mic"), microphone.name, QString(), m_none->parentWidget());
        m_list->addWidget(row);
        // The id is captured by value, because a refresh replaces the list that the loop variable
        // refers to.
        connect(row, &SetupChoice::clicked, this, [this, id = microphone.id] { choose(id); });
        m_rows.append(row);
    }
    showChoice();
}

void MicrophoneStep::choose(const std::optional<QString> &id)
{
    m_chosen = id;
    Microphones::setChosen(id);
    showChoice();
}

void MicrophoneStep::showChoice()
{
    // An empty choice stands for the system default.
    m_systemDefault->setSelected(!m_chosen);
    // Relies on rebuild() having made one row per microphone in list order. An empty m_chosen
    // equals no id, so no microphone row is selected together with the system default.
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows.at(i)->setSelected(m_chosen == m_microphones.at(i).id);
}

QString MicrophoneStep::title()
{
    return QStringLiteral("Choose a microphone");
}

QString MicrophoneStep::subtitle()
{
    return QStringLiteral("System default follows your computer, so Bluetooth headphones or a headset work as soon "
                          "as you connect them. Audio stays on this computer.");
}

QString MicrophoneStep::systemDefaultTitle()
{
    return QStringLiteral("System default (follows your computer)");
}

QString MicrophoneStep::nowText(const QString &deviceName)
{
    return QStringLiteral("Now: ") + deviceName;
}

QString MicrophoneStep::noMicrophoneText()
{
    return QStringLiteral("No microphone found. Open your laptop lid or plug in a mic, then click Refresh.");
}

void MicrophoneStep::paintRefresh()
{
    // A plain button in the secondary text colour, like the header it sits in.
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    QPalette colours = palette();
    // The disabled group is left out and keeps its own text colour.
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        colours.setColor(group, QPalette::ButtonText, secondary);
    m_refresh->setPalette(colours);
    m_refresh->setIcon(Symbol::icon(QStringLiteral("arrow.clockwise"), secondary, refreshSymbolSide));
}

void MicrophoneStep::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The button is still null if a palette event arrives early in the constructor. paintRefresh()
    // sets the palette of the button, not of this widget, so it does not trigger itself here.
    if (m_refresh && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange))
        paintRefresh();
}
