/*
 * Builds the welcome view once in the constructor and afterwards keeps it current through
 * refresh(), which rereads the hotkey, its mode and the practice text whenever the controller or
 * the box reports a change. The wording and the status come from static functions of their
 * arguments, so they hold no state of their own. m_status keeps the last status, which lets
 * refresh() notice the turn to itWorks and blink the mark. The mode picker only writes to the
 * controller; the texts follow from the controller's changed signal.
 */
#include "Setup/WelcomeReadyView.h"

#include "HotkeyKit/HotkeyController.h"
#include "Services/DockIcon.h"
#include "Services/SharedSettings.h"
#include "Settings/HotkeyBox.h"
#include "Settings/SettingsColumn.h"
#include "Setup/ProminentButton.h"
#include "Setup/ReadyStep.h"
#include "Setup/ReturnKey.h"
#include "Setup/SteadyLabel.h"
#include "Store/Defaults.h"
#include "Surfaces/Brand.h"
#include "Surfaces/CardBackground.h"
#include "Surfaces/NoLoneWord.h"
#include "Surfaces/ReduceMotion.h"
#include "Surfaces/Symbol.h"
#include "Surfaces/TextTone.h"
#include "Surfaces/WendlowMarkView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// The application icon of the header, which squashes to 80 % of its height for a blink.
class BlinkingMark : public QWidget
{
public:
    // The size is fixed and a blink scales only the painting, so the header's layout stays still.
    explicit BlinkingMark(QWidget *parent) : QWidget(parent) { setFixedSize(64, 64); }

    double squash() const { return m_squash; }
    void setSquash(double squash)
    {
        m_squash = squash;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The origin moves to the centre and back around the scaling, so the mark shrinks evenly
        // from top and bottom: at 0.8 the 64 high mark is painted 51.2 high, with 6.4 free at
        // either end.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.scale(1.0, m_squash);
        painter.translate(-width() / 2.0, -height() / 2.0);
        WendlowMarkView::paint(painter, QRectF(rect()), WendlowMarkView::Style::icon());
    }

private:
    double m_squash = 1.0;
};

// The frame of the practice box: the text background, outlined in the brand colour.
class PracticeFrame : public QWidget
{
public:
    explicit PracticeFrame(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // Half a pixel in on each side, so that the one-pixel outline lies wholly inside the
        // widget instead of being half cut off at its edge.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(shape, palette().color(QPalette::Base));
        QColor border = Brand::accentColor();
        border.setAlphaF(0.6f);
        painter.setPen(QPen(border, 1));
        painter.drawPath(shape);
    }
};

// The text is shown literally, never read as markup. Wrapping is on for each label made here,
// which is also what the NoLoneWord loop in the constructor looks for.
QLabel *label(const QString &text, const QFont &font, QWidget *parent, bool secondary = false)
{
    auto *result = new QLabel(text, parent);
    result->setTextFormat(Qt::PlainText);
    result->setFont(font);
    result->setWordWrap(true);
    if (secondary)
        TextTone::apply(result, TextTone::Secondary);
    return result;
}

// The status line's mark and the room it takes beside the text.
constexpr int statusMarkSide = 14;
constexpr int statusMarkSpacing = 6;

QFont semibold()
{
    QFont font = Brand::Font::body();
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

WelcomeReadyView::WelcomeReadyView(HotkeyController &hotkeys, std::function<void()> finish, QWidget *parent)
    : QWidget(parent), m_hotkeys(hotkeys), m_finish(std::move(finish))
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    setFixedWidth(520);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(18);

    // The header.
    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    m_mark = new BlinkingMark(this);
    header->addWidget(m_mark);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(label(QStringLiteral("You’re ready"), Brand::Font::hero(), this));
    m_summary = label(QString(), Brand::Font::body(), this, true);
    titles->addWidget(m_summary);
    header->addLayout(titles, 1);
    layout->addLayout(header);

    // The steps.
    auto *steps = new QVBoxLayout;
    steps->setSpacing(10);
    // The steps are made empty and in order: refresh() takes the list index plus one as the step
    // number, so index 0 gets the text of step 1.
    for (int number = 1; number <= 3; ++number) {
        auto *step = new ReadyStep(number, QString(), this);
        steps->addWidget(step);
        m_steps.append(step);
    }
    layout->addLayout(steps);

    // The practice box.
    auto *practice = new QVBoxLayout;
    practice->setSpacing(6);
    practice->addWidget(label(QStringLiteral("Try it here"), semibold(), this));
    auto *frame = new PracticeFrame(this);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(6, 6, 6, 6);
    m_practice = new QPlainTextEdit(frame);
    m_practice->setFont(Brand::Font::body());
    m_practice->setFrameShape(QFrame::NoFrame);
    m_practice->setFixedHeight(64);
    m_practice->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_practice->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next control; typed into the box, it would hold a keyboard user in the
    // very field that gets the focus on showing.
    m_practice->setTabChangesFocus(true);
    // PracticeFrame paints the background, so neither the viewport nor the base colour set below
    // may be opaque: a square fill would cover the rounded one.
    m_practice->viewport()->setAutoFillBackground(false);
    // Only the base is set, so the text tone goes on following the application's palette (a
    // style sheet would keep the tone of the appearance it was polished in).
    QPalette clear = m_practice->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_practice->setPalette(clear);
    frameLayout->addWidget(m_practice);
    practice->addWidget(frame);
    auto *statusLine = new QHBoxLayout;
    statusLine->setSpacing(statusMarkSpacing);
    m_statusIcon = new QLabel(this);
    // At the top, so that the mark stays beside the first line when the text wraps.
    statusLine->addWidget(m_statusIcon, 0, Qt::AlignTop);
    // As tall as the longest of the status texts, so that the window keeps its size as the
    // status changes.
    m_statusText = new SteadyLabel(this);
    m_statusText->setFont(Brand::Font::callout());
    statusLine->addWidget(m_statusText, 1);
    practice->addLayout(statusLine);
    layout->addLayout(practice);

    // The hotkey group, on a card as the pages' groups are.
    auto *group = new QWidget(this);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->setSpacing(10);
    auto *hotkeyRow = new QHBoxLayout;
    auto *hotkeyTexts = new QVBoxLayout;
    hotkeyTexts->setSpacing(2);
    hotkeyTexts->addWidget(label(QStringLiteral("Your hotkey"), semibold(), group));
    hotkeyTexts->addWidget(label(QStringLiteral("Want a different key or a foot pedal? Click the box, then press it."),
                                 Brand::Font::callout(), group, true));
    hotkeyRow->addLayout(hotkeyTexts, 1);
    m_hotkeyBox = new HotkeyBox(m_hotkeys, group);
    hotkeyRow->addWidget(m_hotkeyBox, 0, Qt::AlignTop);
    groupLayout->addLayout(hotkeyRow);
    auto *modeRow = new QHBoxLayout;
    modeRow->addWidget(label(QStringLiteral("How the hotkey works"), semibold(), group), 1);
    m_modes = new QComboBox(group);
    m_modes->setFixedWidth(140);
    // The visible words are a separate label, so the picker carries the same name for screen
    // readers.
    m_modes->setAccessibleName(QStringLiteral("How the hotkey works"));
    // The items stand in the order of allCases(). The activated handler and refresh() both rely on
    // it to turn an index into a mode and back, so another order or an extra item would select the
    // wrong mode.
    for (const HotkeyMode mode : HotkeyMode::allCases())
        m_modes->addItem(mode.displayName(), int(mode.value()));
    // The picker starts where the hotkey box above it does.
    m_modesColumn = SettingsColumn::atLeadingEdge(m_modes);
    modeRow->addWidget(m_modesColumn);
    groupLayout->addLayout(modeRow);
    m_tip = label(QString(), Brand::Font::callout(), group, true);
    groupLayout->addWidget(m_tip);
    auto *card = new CardBackground(group, CardBackground::Look::plain(), this);
    // An empty alignment lets the group fill the card rather than sit in it at its preferred size.
    card->layout()->setAlignment(group, Qt::Alignment());
    layout->addWidget(card);

    // The closing row.
    auto *closing = new QHBoxLayout;
    // Chosen once, when the view is built; refresh() does not touch this text.
    closing->addWidget(label(closingText(DockIcon::canHide()), Brand::Font::caption(), this, true), 1);
    m_start = ProminentButton::make(startButtonTitle(), this);
    closing->addWidget(m_start, 0, Qt::AlignVCenter);
    layout->addLayout(closing);

    connect(m_start, &QPushButton::clicked, this, &WelcomeReadyView::pressStart);
    ReturnKey::bind(this, m_start);
    // activated is emitted for the user's choice only, not for setCurrentIndex(), so refresh() can
    // move the picker to the controller's mode without setting that mode again.
    connect(m_modes, &QComboBox::activated, this, [this](int index) {
        const HotkeyMode mode = HotkeyMode::allCases().at(index);
        if (mode != m_hotkeys.mode())
            m_hotkeys.setMode(mode);
    });
    connect(&m_hotkeys, &HotkeyController::changed, this, &WelcomeReadyView::refresh);
    connect(m_practice, &QPlainTextEdit::textChanged, this, &WelcomeReadyView::refresh);
    m_status = status(m_hotkeys.hasFired(), QString());
    // Fills the labels created empty above. The practice box is still empty, so the status is
    // hotkeyWorks at most and this call cannot blink.
    refresh();
    // No paragraph of the window ends on a word of its own.
    for (QLabel *text : findChildren<QLabel *>()) {
        // Labels that do not wrap, such as the status mark, are passed over. The loop comes after
        // everything is built, as it would miss a label added later.
        if (text->wordWrap())
            NoLoneWord::keep(text);
    }
}

void WelcomeReadyView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Given on each showing rather than once in the constructor, because the waiting text says
    // that the cursor is already in the box.
    m_practice->setFocus(Qt::OtherFocusReason);
}

// It reads the practice text but never writes it, so a call that comes from textChanged does not
// set off another.
void WelcomeReadyView::refresh()
{
    const HotkeyWording words(m_hotkeys.hotkey(), m_hotkeys.mode());
    m_summary->setText(summaryText(words));
    for (int i = 0; i < m_steps.size(); ++i)
        m_steps.at(i)->setText(stepText(i + 1, words));
    m_practice->setAccessibleName(practiceName(words));
    // The hotkey box, never narrower than the picker, follows the hotkey's name.
    m_modesColumn->setFixedWidth(m_hotkeyBox->box()->sizeHint().width());
    const int index = HotkeyMode::allCases().indexOf(m_hotkeys.mode());
    if (m_modes->currentIndex() != index)
        m_modes->setCurrentIndex(index);
    // Only doubleTap has a tip. In another mode the label is hidden, not just emptied, so the
    // layout keeps no room for it.
    const auto tipText = tip(m_hotkeys.mode());
    m_tip->setVisible(tipText.has_value());
    m_tip->setText(tipText.value_or(QString()));

    // Kept for the comparison at the end: a further character typed after success goes from
    // itWorks to itWorks and must not blink again.
    const Status before = m_status;
    m_status = status(m_hotkeys.hasFired(), m_practice->toPlainText());
    m_statusText->setText(statusText(m_status, words));
    // The texts are handed over at every refresh because two of them contain the hotkey's wording.
    // While waiting, the mark is hidden and the label is 14 + 6 = 20 wider, so the heights are
    // measured at 20 less: with the window's 520 less two margins of 28, the label is 464 wide and
    // measured at 444, its width once the mark shows.
    m_statusText->setTexts({statusText(Status::waiting, words), statusText(Status::hotkeyWorks, words),
                            statusText(Status::itWorks, words)},
                           m_status == Status::waiting ? statusMarkSide + statusMarkSpacing : 0);
    switch (m_status) {
    case Status::itWorks:
        TextTone::apply(m_statusText, TextTone::Success);
        m_statusIcon->setPixmap(Symbol::icon(QStringLiteral("checkmark.circle.fill"), Brand::green(), statusMarkSide)
                                     .pixmap(statusMarkSide, statusMarkSide));
        break;
    case Status::hotkeyWorks:
        TextTone::apply(m_statusText, TextTone::Link);
        m_statusIcon->setPixmap(
            Symbol::icon(QStringLiteral("waveform"), palette().color(QPalette::Link), statusMarkSide)
                .pixmap(statusMarkSide, statusMarkSide));
        break;
    case Status::waiting:
        // The mark gets no picture here, since it is hidden below.
        TextTone::apply(m_statusText, TextTone::Secondary);
        break;
    }
    m_statusIcon->setVisible(m_status != Status::waiting);
    if (blinks(before, m_status, ReduceMotion::isOn()))
        blink();
}

// Squashes the mark to 0.8 in 90 ms and, 120 ms after the start, begins the 120 ms way back to
// 1.0, so a blink takes about 240 ms with a short rest at the bottom.
void WelcomeReadyView::blink()
{
    // m_mark is declared as a plain QWidget because BlinkingMark is known only in this source; the
    // constructor stores nothing else in it, which the cast relies on.
    auto *mark = static_cast<BlinkingMark *>(m_mark);
    auto *down = new QVariantAnimation(this);
    // Starting from the present squash keeps the mark from jumping when a blink begins during
    // another.
    down->setStartValue(mark->squash());
    down->setEndValue(0.8);
    down->setDuration(90);
    down->setEasingCurve(QEasingCurve::InOutQuad);
    // The mark is the context object here and for the timer, so none of these lambdas runs once it
    // is destroyed.
    connect(down, &QVariantAnimation::valueChanged, mark, [mark](const QVariant &value) { mark->setSquash(value.toDouble()); });
    down->start(QAbstractAnimation::DeleteWhenStopped);
    QTimer::singleShot(120, mark, [this, mark] {
        auto *up = new QVariantAnimation(this);
        // Read when the timer fires, not assumed to be 0.8, so the way back joins on wherever the
        // first animation has got to.
        up->setStartValue(mark->squash());
        up->setEndValue(1.0);
        up->setDuration(120);
        up->setEasingCurve(QEasingCurve::InOutQuad);
        connect(up, &QVariantAnimation::valueChanged, mark,
                [mark](const QVariant &value) { mark->setSquash(value.toDouble()); });
        up->start(QAbstractAnimation::DeleteWhenStopped);
    });
    // Emitted as the blink begins, not when the mark is back at full height.
    Q_EMIT blinked();
}

bool WelcomeReadyView::isBlinking() const
{
    // Read from the painted squash; no separate flag has to be kept in step with the animations.
    return static_cast<BlinkingMark *>(m_mark)->squash() < 1.0;
}

void WelcomeReadyView::pressStart()
{
    // Recorded before m_finish runs, because that may close the view's window and lead to its
    // deletion; nothing of the view is used afterwards. An empty m_finish is allowed.
    Defaults::shared().setBool(SharedSettings::welcomeShownKey, true);
    if (m_finish)
        m_finish();
}

QString WelcomeReadyView::startButtonTitle()
{
    return QStringLiteral("Start Using Wendlow");
}

// The practice text counts only once the hotkey has fired: "abc" typed before that leaves the
// status at waiting, and the same text afterwards gives itWorks, whether dictated or typed.
// Emptying the box goes back to hotkeyWorks.
WelcomeReadyView::Status WelcomeReadyView::status(bool hasFired, const QString &practice)
{
    if (!hasFired)
        return Status::waiting;
    return practice.isEmpty() ? Status::hotkeyWorks : Status::itWorks;
}

// Only the turn into itWorks counts, so clearing the box and filling it again blinks once more.
bool WelcomeReadyView::blinks(Status before, Status after, bool reduceMotion)
{
    return after == Status::itWorks && before != Status::itWorks && !reduceMotion;
}

QString WelcomeReadyView::summaryText(const HotkeyWording &words)
{
    return QStringLiteral("Your hotkey: ") + words.summary();
}

// Numbers start at 1, and any number but 1 and 2 gets the last text. Step 2 carries Markdown bold
// marks, which a plain-text label would show as asterisks.
QString WelcomeReadyView::stepText(int number, const HotkeyWording &words)
{
    switch (number) {
    case 1:
        return QStringLiteral("Click into any text box: an email, a message, a document.");
    case 2:
        return QStringLiteral("**%1** and talk.").arg(words.start());
    default:
        return QStringLiteral("Then %1. Your words appear where you clicked.").arg(words.stop());
    }
}

QString WelcomeReadyView::practiceName(const HotkeyWording &words)
{
    // One arg() call fills both places in a single pass, so a percent sign in the first wording is
    // not taken for a place marker.
    return QStringLiteral("Practice box. %1, say something, then %2.").arg(words.start(), words.stop());
}

QString WelcomeReadyView::statusText(Status status, const HotkeyWording &words)
{
    switch (status) {
    case Status::itWorks:
        return QStringLiteral("It works. That’s all there is to it.");
    case Status::hotkeyWorks:
        return QStringLiteral("Your hotkey works. Say a sentence, then %1. Your words appear here.").arg(words.stop());
    // Leaves the switch for the return below, which gives the function a value on every path.
    case Status::waiting:
        break;
    }
    return QStringLiteral("The cursor is already in the box. %1 and say “Hello, this is my first dictation.”")
        .arg(words.start());
}

std::optional<QString> WelcomeReadyView::tip(HotkeyMode mode)
{
    if (mode != HotkeyMode::doubleTap)
        return std::nullopt;
    return QStringLiteral("Hard to double-tap? Choose Tap: one press starts, one press stops.");
}

// The two texts differ only in the way back to the program: the panel icon or the list of
// applications.
QString WelcomeReadyView::closingText(bool trayAvailable)
{
    return trayAvailable ? QStringLiteral("You can close this window any time. Your hotkey keeps working, and the "
                                          "panel icon opens Wendlow again.")
                         : QStringLiteral("You can close this window any time. Your hotkey keeps working, and you "
                                          "open Wendlow again from your applications.");
}
