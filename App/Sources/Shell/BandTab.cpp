/*
 * Paints a page tab by hand and describes it to screen readers. The constructor and makeList()
 * both install the accessibility factory, which knows a tab by its class name and the row by a
 * dynamic property. A click, Space or a screen reader's press ends in nextCheckState(), which can
 * check the tab but not uncheck it; unchecking takes setSelected(false), so whoever holds the tabs
 * has to clear the old one. The size hint and the painted rectangles share the padding constants
 * and must change together.
 */
#include "Shell/BandTab.h"

#include "Surfaces/Brand.h"
#include "Surfaces/MainPages.h"
#include "Surfaces/Symbol.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int paddingX = 11;
constexpr int paddingY = 6;
constexpr int glyphSide = 15;
constexpr int glyphGap = 6;

// Marks the row for accessibleFor(), since a plain QWidget has no class name of its own to be told
// apart by.
const char listProperty[] = "wendlowPageTabList";

// A checkable button reads as a check box whose action toggles it, and toggling would leave the
// page where it is. The tab reads as a page tab instead: selected while its page shows, and
// pressing it shows its page.
class TabAccessible : public QAccessibleWidget
{
public:
    explicit TabAccessible(BandTab *tab)
        : QAccessibleWidget(tab, QAccessible::PageTab)
    {
    }

    BandTab *tab() const { return static_cast<BandTab *>(widget()); }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = tab()->isSelected();
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (tab()->isEnabled())
            names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        // The press goes through click(), the path a mouse click takes, so the same signals fire.
        // On a disabled tab it does nothing.
        if (name != pressAction())
            QAccessibleWidget::doAction(name);
        else if (tab()->isEnabled())
            tab()->click();
    }
};

// Null means "not ours": Qt then goes on looking for another interface for the object.
QAccessibleInterface *accessibleFor(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("BandTab"))
        return new TabAccessible(static_cast<BandTab *>(object));
    if (object->property(listProperty).toBool())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::PageTabList);
    return nullptr;
}

void installAccessibleFactory()
{
    // A local static runs the lambda on the first call only, however many tabs and rows are made.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFor);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

BandTab::BandTab(MainPages::Page page, QWidget *parent)
    : QAbstractButton(parent), m_page(page)
{
    installAccessibleFactory();
    setCheckable(true);
    // Qt does not uncheck sibling tabs when this one is checked.
    setAutoExclusive(false);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setFont(Brand::Font::bodySemibold());
    setText(MainPages::rawValue(page));
    setToolTip(toolTipFor(page));
    setAccessibleName(MainPages::rawValue(page));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Runs for the tab that loses the selection as well as the one that gains it, so a screen
    // reader hears of both.
    connect(this, &QAbstractButton::toggled, this, [this] {
        QAccessibleEvent event(this, QAccessible::Selection);
        QAccessible::updateAccessibility(&event);
    });
}

QWidget *BandTab::makeList(QWidget *parent)
{
    installAccessibleFactory();
    auto *list = new QWidget(parent);
    list->setProperty(listProperty, true);
    return list;
}

void BandTab::nextCheckState()
{
    // The base class would flip the state here, and a second click would unselect the tab.
    setChecked(true);
}

QString BandTab::toolTipFor(MainPages::Page page)
{
    return MainPages::rawValue(page) + QStringLiteral(" (")
        + MainPages::shortcut(page).toString(QKeySequence::NativeText) + QLatin1Char(')');
}

QSize BandTab::sizeHint() const
{
    // With a title 40 wide and a font 17 high this gives 22 + 15 + 6 + 40 = 83 by 12 + 17 = 29. A
    // font lower than the glyph leaves the height at 27.
    const QFontMetrics metrics(font());
    const int width = paddingX * 2 + glyphSide + glyphGap + metrics.horizontalAdvance(text());
    const int height = paddingY * 2 + std::max(metrics.height(), glyphSide);
    return {width, height};
}

void BandTab::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = bounds.height() / 2;

    QColor capsule = Qt::transparent;
    const QColor foreground = this->foreground();
    if (isSelected()) {
        capsule = Qt::white;
    } else if (m_hovered) {
        capsule = QColor(255, 255, 255, int(255 * 0.16));
    }
    if (capsule.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(capsule);
        painter.drawRoundedRect(bounds, radius, radius);
    }
    // The ring shows a focus reached from the keyboard, not the one a window gives its first
    // widget when it opens.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        painter.setPen(QPen(foreground, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }

    Symbol::paint(painter, MainPages::symbol(m_page), glyphRect(), foreground);
    painter.setPen(foreground);
    painter.setFont(font());
    painter.drawText(textRect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
}

QColor BandTab::foreground() const
{
    return isSelected() ? Brand::blue() : QColor(255, 255, 255, int(255 * 0.9));
}

QRectF BandTab::glyphRect() const
{
    return {double(paddingX), (height() - glyphSide) / 2.0, double(glyphSide), double(glyphSide)};
}

QRectF BandTab::textRect() const
{
    // QRectF's right edge is x + width, so the title starts at 11 + 15 + 6 = 32. A tab 83 wide
    // then leaves 83 - 32 - 11 = 40, just the title's width.
    const double left = glyphRect().right() + glyphGap;
    return {left, 0, width() - left - paddingX, double(height())};
}

QList<PaintedTextRun> BandTab::paintedText() const
{
    // Reports the rectangle, font and colour that paintEvent() draws with; a change to one belongs
    // in both.
    return {{text(), textRect().toRect(), font(), foreground()}};
}

void BandTab::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void BandTab::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}
