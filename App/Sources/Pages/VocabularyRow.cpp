/*
 * Lays out one entry as text, with an arrow and a second text when `written` is not null, followed
 * by two symbol buttons. That form is settled at construction; setTexts() changes only the words.
 */
#include "Pages/VocabularyRow.h"

#include "Pages/GlyphLabel.h"
#include "Surfaces/Brand.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

VocabularyRow::VocabularyRow(const QString &shown, const QString &written, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(8);
    m_label = new QLabel(shown, this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(Brand::Font::body());
    row->addWidget(m_label);
    m_written = new QLabel(written, this);
    m_written->setTextFormat(Qt::PlainText);
    m_written->setFont(Brand::Font::bodySemibold());
    // Null is what counts, not empty: an empty but non-null string still gets the arrow.
    if (!written.isNull()) {
        row->addWidget(new GlyphLabel(QStringLiteral("arrow.right"), QPalette::PlaceholderText, 14, this));
        row->addWidget(m_written);
    } else {
        // The label exists in both forms, so writtenLabel() is never null; here it is hidden and
        // outside the layout.
        m_written->hide();
    }
    row->addStretch(1);
    m_change = new SymbolButton(QStringLiteral("pencil"), this);
    m_remove = new SymbolButton(QStringLiteral("minus.circle"), this);
    row->addWidget(m_change);
    row->addWidget(m_remove);
}

void VocabularyRow::setTexts(const QString &shown, const QString &written)
{
    if (m_label->text() != shown)
        m_label->setText(shown);
    if (!written.isNull() && m_written->text() != written)
        m_written->setText(written);
}
