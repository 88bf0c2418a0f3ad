/*
 * Builds the whole row once in its constructor: a column with the title line and the explanation,
 * which takes the spare width, and then the control.
 */
#include "Surfaces/ExplainedRow.h"

#include "Surfaces/Brand.h"
#include "Surfaces/Emphasis.h"
#include "Surfaces/HelpLink.h"
#include "Surfaces/TextTone.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ExplainedRow::ExplainedRow(const QString &title, const QString &explanation, std::optional<QString> helpAnchor,
                           QWidget *control, QWidget *parent)
    : QWidget(parent), m_control(control)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(16);

    auto *text = new QVBoxLayout;
    text->setSpacing(3);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(5);
    m_title = new QLabel(this);
    QFont titleFont = Brand::Font::body();
    titleFont.setWeight(QFont::Medium);
    m_title->setFont(titleFont);
    Emphasis::apply(m_title, title);
    titleLine->addWidget(m_title);
    // Without an anchor helpLink() stays null; an empty string still counts as an anchor and gets
    // a button.
    if (helpAnchor) {
        // The topic ends up in a tooltip and an accessible name, where the bold markers would show
        // as asterisks.
        m_help = new HelpLink(*helpAnchor, Emphasis::plain(title), this);
        titleLine->addWidget(m_help);
    }
    titleLine->addStretch(1);
    text->addLayout(titleLine);

    m_explanation = new QLabel(this);
    m_explanation->setFont(Brand::Font::callout());
    m_explanation->setWordWrap(true);
    TextTone::apply(m_explanation, TextTone::Secondary);
    Emphasis::apply(m_explanation, explanation);
    text->addWidget(m_explanation);

    row->addLayout(text, 1);
    // A null control leaves the text alone in the row; otherwise the row becomes its parent and
    // deletes it along with itself.
    if (control) {
        control->setParent(this);
        row->addWidget(control, 0, Qt::AlignVCenter);
    }
}
