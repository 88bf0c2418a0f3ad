/*
 * Puts a frameless line edit between a magnifying glass and a clear button, inside one styled
 * frame. The line edit's textChanged signal drives everything: it shows or hides the clear button
 * and is passed on as the box's own signal, whether the text was typed, set by code or cleared.
 */
#include "Pages/SearchBox.h"

#include "Pages/GlyphLabel.h"
#include "Pages/PageChrome.h"
#include "Surfaces/Brand.h"
#include "Surfaces/BrandStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

SearchBox::SearchBox(const QString &placeholder, QWidget *parent)
    : QFrame(parent)
{
    BrandStyle::makeFieldBox(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(7, 7, 7, 7);
    row->setSpacing(6);
    row->addWidget(new GlyphLabel(QStringLiteral("magnifyingglass"), QPalette::PlaceholderText, 16, this));

    m_field = new QLineEdit(this);
    m_field->setFrame(false);
    m_field->setPlaceholderText(placeholder);
    m_field->setAccessibleName(placeholder);
    m_field->setFont(Brand::Font::body());
    // Only the field's base is set, so its text follows the palette through a change of appearance.
    QPalette clear;
    clear.setBrush(QPalette::Base, Qt::transparent);
    m_field->setPalette(clear);
    row->addWidget(m_field, 1);

    m_clear = new SymbolButton(QStringLiteral("xmark.circle.fill"), this, 14);
    m_clear->setToolTip(clearLabel());
    m_clear->setAccessibleName(clearLabel());
    m_clear->setCursor(Qt::ArrowCursor);
    // The field starts empty and no textChanged has come yet, so the button is hidden by hand.
    m_clear->hide();
    row->addWidget(m_clear);

    connect(m_clear, &QToolButton::clicked, m_field, [this] {
        // Clearing emits textChanged, which hides this button; the focus then goes to the field so
        // typing can continue.
        m_field->clear();
        m_field->setFocus();
    });
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_clear->setVisible(!text.isEmpty());
        Q_EMIT textChanged(text);
    });
}

QString SearchBox::text() const
{
    return m_field->text();
}

QString SearchBox::clearLabel()
{
    return QStringLiteral("Clear search");
}
