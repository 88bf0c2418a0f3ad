#include "Pages/VocabularyRow.h"

#include "Surfaces/Brand.h"
#include "Surfaces/Symbol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace {

QToolButton *glyphButton(const QString &symbol, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(Symbol::icon(symbol, parent->palette().color(QPalette::PlaceholderText)));
    button->setIconSize(QSize(16, 16));
    return button;
}

} // namespace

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
    if (!written.isNull()) {
        auto *arrow = new QLabel(this);
        arrow->setPixmap(Symbol::icon(QStringLiteral("arrow.right"), palette().color(QPalette::PlaceholderText))
                             .pixmap(14, 14));
        row->addWidget(arrow);
        row->addWidget(m_written);
    } else {
        m_written->hide();
    }
    row->addStretch(1);
    m_change = glyphButton(QStringLiteral("pencil"), this);
    m_remove = glyphButton(QStringLiteral("minus.circle"), this);
    row->addWidget(m_change);
    row->addWidget(m_remove);
}
