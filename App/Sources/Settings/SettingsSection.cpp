/*
 * Builds one section of the Settings page: a title line, with a help button if asked for, over a
 * painted group whose layout takes the rows. The constructor lays out everything but the rows,
 * which addRow appends in the order of its calls.
 */
#include "Settings/SettingsSection.h"

#include "Surfaces/Brand.h"
#include "Surfaces/HelpLink.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The rounded group: a shade lighter than the page, with a hairline edge.
class Group : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette &colors = palette();
        // Takes whichever background stands out as lighter. Where Base is at least as light as
        // Window, as in usual light palettes, Base is used; where it is darker, as in many dark
        // ones, AlternateBase is.
        const bool baseIsLighter = colors.color(QPalette::Base).lightness() >= colors.color(QPalette::Window).lightness();
        QColor edge = colors.color(QPalette::WindowText);
        edge.setAlphaF(0.08f);
        QPainterPath outline;
        // The half pixel keeps the one pixel edge whole and sharp inside the widget.
        outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        painter.fillPath(outline, colors.color(baseIsLighter ? QPalette::Base : QPalette::AlternateBase));
        painter.setPen(QPen(edge, 1));
        painter.drawPath(outline);
    }
};

} // namespace

SettingsSection::SettingsSection(const Header &header, const QString &scrollId, QWidget *parent)
    : QWidget(parent), m_scrollId(scrollId)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *headerLine = new QHBoxLayout;
    headerLine->setContentsMargins(4, 0, 0, 0);
    headerLine->setSpacing(5);
    m_title = new QLabel(header.title, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Brand::Font::bodySemibold());
    m_title->setAccessibleName(header.title);
    headerLine->addWidget(m_title);
    // Without an anchor no button is made, so helpLink() returns null and callers have to check.
    if (header.helpAnchor) {
        m_help = new HelpLink(*header.helpAnchor, header.helpTopic, this);
        headerLine->addWidget(m_help);
    }
    headerLine->addStretch(1);
    column->addLayout(headerLine);

    m_group = new Group(this);
    m_rows = new QVBoxLayout(m_group);
    m_rows->setContentsMargins(16, 10, 16, 10);
    m_rows->setSpacing(10);
    column->addWidget(m_group);
}

// The group becomes the row's parent and so deletes it; the caller must not.
void SettingsSection::addRow(QWidget *row)
{
    row->setParent(m_group);
    m_rows->addWidget(row);
}
