/*
 * Shows a warning-tinted card with a heading and one row for each problem in the readiness value
 * it holds. The constructor lays out the fixed parts once; rebuild() discards the rows and makes
 * them anew, through makeRow() and makeButton(), when a different value is set. As rows are made,
 * their labels and buttons are entered in hashes by problem id, which the accessors read. A click
 * hands the button's step to the function given at construction.
 */
#include "Pages/ReadinessCard.h"

#include "Pages/HomeCard.h"
#include "Surfaces/Brand.h"
#include "Surfaces/Symbol.h"
#include "Surfaces/TextTone.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The system's orange of warnings, for the card's heading.
QColor headingColor()
{
    return Brand::warning();
}

} // namespace

ReadinessCard::ReadinessCard(const Readiness &readiness, std::function<void(Readiness::Step)> run, QWidget *parent)
    : QWidget(parent), m_readiness(readiness), m_run(std::move(run))
{
    auto *content = new QWidget;
    QVBoxLayout *column = HomeCard::column(content, 12);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(6);
    auto *glyph = new QLabel(content);
    glyph->setPixmap(Symbol::icon(QStringLiteral("exclamationmark.triangle.fill"), headingColor(), 16).pixmap(16, 16));
    heading->addWidget(glyph);
    QLabel *title = HomeCard::headline(Readiness::cardTitle(), content);
    TextTone::apply(title, TextTone::Warning);
    heading->addWidget(title);
    heading->addStretch(1);
    column->addLayout(heading);

    // The rows have a layout of their own, so rebuild() can empty it without touching the heading.
    // It must exist before rebuild() runs.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(12);
    column->addLayout(m_rows);
    HomeCard::wrap(this, content, CardBackground::Look::tint(Brand::warning()));
    rebuild();
}

void ReadinessCard::setReadiness(const Readiness &readiness)
{
    // An equal value keeps the present widgets, so pointers handed out by the accessors stay
    // valid; a different value replaces every row.
    if (readiness == m_readiness)
        return;
    m_readiness = readiness;
    rebuild();
}

void ReadinessCard::rebuild()
{
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        // Deleting a layout item does not delete its widget, so the row is released separately.
        // deleteLater() waits for the event loop, because a click on a button in this very row may
        // have led here.
        if (QWidget *row = item->widget())
            row->deleteLater();
        delete item;
    }
    // These pointers lead into the rows just given up, so they go before new ones are entered.
    m_explanations.clear();
    m_actions.clear();
    m_fixes.clear();
    for (const Readiness::Problem &problem : m_readiness.problems)
        m_rows->addWidget(makeRow(problem));
}

QWidget *ReadinessCard::makeRow(const Readiness::Problem &problem)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);

    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    auto *title = new QLabel(problem.title, row);
    title->setTextFormat(Qt::PlainText);
    title->setFont(Brand::Font::bodySemibold());
    text->addWidget(title);
    QLabel *explanation = HomeCard::note(problem.explanation, row);
    m_explanations.insert(problem.id, explanation);
    text->addWidget(explanation);
    if (problem.fix) {
        auto *fix = new QHBoxLayout;
        fix->setContentsMargins(0, 6, 0, 0);
        fix->setSpacing(8);
        auto *note = new QLabel(problem.fix->note, row);
        note->setTextFormat(Qt::PlainText);
        note->setWordWrap(true);
        note->setFont(Brand::Font::callout());
        fix->addWidget(note, 0, Qt::AlignBaseline);
        QPushButton *button = makeButton(problem.fix->title, problem.fix->action, row);
        m_fixes.insert(problem.id, button);
        fix->addWidget(button, 0, Qt::AlignBaseline);
        fix->addStretch(1);
        text->addLayout(fix);
    }
    line->addLayout(text, 1);

    // Step::none gives no button and no hash entry, so actionButton() returns null for that id.
    if (problem.action != Readiness::Step::none) {
        QPushButton *button = makeButton(problem.actionTitle, problem.action, row);
        button->setMinimumHeight(30);
        m_actions.insert(problem.id, button);
        line->addWidget(button, 0, Qt::AlignTop);
    }
    return row;
}

QPushButton *ReadinessCard::makeButton(const QString &title, Readiness::Step step, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setAutoDefault(false);
    button->setProperty("controlSize", QStringLiteral("large"));
    connect(button, &QPushButton::clicked, this, [this, step] {
        // An empty function is allowed: the click then does nothing.
        if (m_run)
            m_run(step);
    });
    return button;
}
