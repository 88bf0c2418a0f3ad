/*
 * Shows one dictation as a row: its date, its text or an explanation, a main button and a delete
 * button. refresh() writes the row from the record and the model, and clicks go out to
 * HistoryModel, RecordRetry or the clipboard. The row does not listen to the model, so its owner
 * has to call refresh() or setRecord() after a change. In selection mode a check replaces the
 * buttons, and a click or a screen reader's press ends in toggle().
 */
#include "Pages/HistoryRow.h"

#include "Pages/HistoryModel.h"
#include "Session/RecordRetry.h"
#include "Store/AudioFiles.h"
#include "Store/Dictation.h"
#include "Surfaces/Brand.h"
#include "Surfaces/PlainClipboard.h"
#include "Surfaces/Symbol.h"
#include "Surfaces/TextTone.h"
#include "TextKit/FoldedText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int maxLines = 4;

QColor secondary(const QWidget *widget)
{
    return widget->palette().color(QPalette::PlaceholderText);
}

// In selection mode the row is one element for a screen reader: a button that reads its date
// and body, says whether it is picked, and picks or unpicks it when pressed.
class RowAccessible : public QAccessibleWidget
{
public:
    explicit RowAccessible(HistoryRow *row)
        : QAccessibleWidget(row, QAccessible::Grouping)
    {
    }

    HistoryRow *row() const { return static_cast<HistoryRow *>(widget()); }
    // The check stands for the mode, since refresh() shows it just then. isVisibleTo() asks only
    // about the check within the row, so the answer also holds while the page is hidden.
    bool selecting() const { return row()->checkMark()->isVisibleTo(row()); }

    QAccessible::Role role() const override
    {
        return selecting() ? QAccessible::Button : QAccessible::Grouping;
    }

    QString text(QAccessible::Text t) const override
    {
        if (!selecting())
            return QAccessibleWidget::text(t);
        switch (t) {
        case QAccessible::Name:
            return row()->accessibleSummary();
        case QAccessible::Value:
            return row()->isChecked() ? QStringLiteral("Selected") : QStringLiteral("Not selected");
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (selecting()) {
            s.selectable = true;
            s.selected = row()->isChecked();
        }
        return s;
    }

    // This, child() and indexOfChild() have to agree: in selection mode the row reports no
    // children, a null child and -1, so a reader does not step into the labels.
    int childCount() const override { return selecting() ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface *child(int index) const override
    {
        return selecting() ? nullptr : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return selecting() ? -1 : QAccessibleWidget::indexOfChild(child);
    }

    QStringList actionNames() const override
    {
        return selecting() ? QStringList{pressAction()} : QStringList{};
    }

    void doAction(const QString &name) override
    {
        // The mode can have changed since the action names were read, so it is checked again.
        if (selecting() && name == pressAction())
            row()->toggle();
    }
};

QAccessibleInterface *rowAccessible(const QString &className, QObject *object)
{
    // Qt passes the class name as text, so renaming the class means changing this string too. Null
    // leaves the object to the other factories.
    if (className == QLatin1String("HistoryRow") && object && object->isWidgetType())
        return new RowAccessible(static_cast<HistoryRow *>(object));
    return nullptr;
}

} // namespace

HistoryRow::HistoryRow(Dictation &record, HistoryModel &model, RecordRetry &retries, QWidget *parent)
    : QWidget(parent), m_record(&record), m_model(model), m_retries(retries)
{
    // A static local is initialized once, so the first row installs the factory for all of them.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(rowAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(12);
    row->setAlignment(Qt::AlignTop);

    // The check shows whether the row is picked; a click anywhere on the row picks it.
    m_check = new RoundCheck(this);
    m_check->setFixedSize(RoundCheck::side, RoundCheck::side + 2);
    m_check->setFocusPolicy(Qt::NoFocus);
    // Lets the mouse through to the row, whose mouseReleaseEvent() does the picking.
    m_check->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_check, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    m_date = new QLabel(this);
    m_date->setTextFormat(Qt::PlainText);
    m_date->setFont(Brand::Font::caption());
    TextTone::apply(m_date, TextTone::Secondary);
    column->addWidget(m_date);
    m_body = new QLabel(this);
    m_body->setTextFormat(Qt::PlainText);
    m_body->setWordWrap(true);
    m_body->setFont(Brand::Font::body());
    column->addWidget(m_body);
    m_text = new MarkedText(maxLines, this);
    column->addWidget(m_text);
    row->addLayout(column, 1);

    m_action = new QPushButton(this);
    m_action->setToolTip(HistoryModel::retryToolTip());
    connect(m_action, &QPushButton::clicked, this, &HistoryRow::runAction);
    m_delete = new QToolButton(this);
    m_delete->setAutoRaise(true);
    m_delete->setIconSize(QSize(16, 16));
    m_delete->setToolTip(QStringLiteral("Delete this dictation"));
    // m_record is read at the click, so after setRecord() the button deletes the new record.
    connect(m_delete, &QToolButton::clicked, this, [this] { m_model.deleteWithUndo(m_record); });
    // The two buttons at the row's top, the delete icon centred on the action button beside it.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(row->spacing());
    buttons->addWidget(m_action, 0, Qt::AlignVCenter);
    buttons->addWidget(m_delete, 0, Qt::AlignVCenter);
    row->addLayout(buttons);
    row->setAlignment(buttons, Qt::AlignTop);

    // Comes last, because it writes to the widgets made above.
    refresh();
}

void HistoryRow::setRecord(Dictation &record)
{
    m_record = &record;
    refresh();
}

bool HistoryRow::isChecked() const
{
    return m_model.isPicked(m_record->id());
}

bool HistoryRow::isRetrying() const
{
    return m_retries.retrying().contains(m_record->id());
}

bool HistoryRow::canRetry() const
{
    return !isRetrying() && AudioFiles::exists(m_record->audioFileName());
}

QString HistoryRow::retryTitle(const Dictation &record)
{
    return record.status() == DictationStatus::cancelled ? QStringLiteral("Restore") : QStringLiteral("Try Again");
}

QString HistoryRow::actionTitle(const Dictation &record, bool retrying, bool copied)
{
    // The copied flag counts only for a typed record and the retrying flag only for the others: a
    // failed one reads "Try Again", or "Working…" during a retry, even if copied is set.
    if (record.status() == DictationStatus::typed)
        return copied ? QStringLiteral("Copied") : QStringLiteral("Copy");
    return retrying ? QStringLiteral("Working…") : retryTitle(record);
}

QString HistoryRow::copyOriginalTitle()
{
    return QStringLiteral("Copy Original (Before Cleanup)");
}

QList<MarkedText::Mark> HistoryRow::marks(const QString &shown, const QStringList &terms)
{
    QList<MarkedText::Mark> found;
    if (terms.isEmpty())
        return found;
    // Matching runs on the folded form, but the ranges are used as places in the shown text, so
    // the caller has to display that very string. They are gathered term by term, so they need not
    // be in text order and may overlap.
    const FoldedText folded(shown);
    for (const QString &term : terms) {
        for (const FoldedText::Range &range : folded.matches(term))
            found.append({range.start, range.length});
    }
    return found;
}

void HistoryRow::refresh()
{
    const Dictation &record = *m_record;
    const bool selecting = m_model.isSelecting();
    const DictationStatus status = record.status();

    m_check->setVisible(selecting);
    m_check->setChecked(selecting && isChecked());

    m_date->setText(HistoryModel::dateText(record.date()));

    const bool typed = status == DictationStatus::typed;
    m_body->setVisible(!typed);
    m_text->setVisible(typed);
    if (typed) {
        // Trimmed once and used for both: marks worked out on the untrimmed text would sit 2
        // places too far right if 2 leading spaces were cut off.
        const QString shown = record.text().trimmed();
        m_text->setMarkedText(shown, marks(shown, m_model.searchTerms()));
        m_text->setInteractive(!selecting);
    } else {
        m_body->setText(HistoryModel::body(status));
        TextTone::apply(m_body, status == DictationStatus::cancelled ? TextTone::Secondary : TextTone::Warning);
    }

    m_action->setVisible(!selecting);
    m_delete->setVisible(!selecting);
    // An empty copiedId() equals no id, so without a recent copy the title stays "Copy".
    m_action->setText(actionTitle(record, isRetrying(), m_model.copiedId() == record.id()));
    m_action->setToolTip(typed ? QString() : HistoryModel::retryToolTip());
    // Copying needs only the text; the other states need a recording on disk and no retry under
    // way.
    m_action->setEnabled(typed || canRetry());
    m_delete->setIcon(Symbol::icon(QStringLiteral("trash"), secondary(this)));
    m_delete->setAccessibleName(HistoryModel::deleteAccessibleName(record.date()));
    setCursor(selecting ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void HistoryRow::runAction()
{
    // Goes by the status at the click, which may have changed since refresh() last set the title.
    if (m_record->status() == DictationStatus::typed) {
        copy();
        return;
    }
    m_retries.retry(m_record, false);
}

void HistoryRow::copy()
{
    PlainClipboard::put(m_record->text().trimmed());
    // Posts the model's changed(); the button reads "Copied" once the row is refreshed after that.
    m_model.markCopied(m_record->id());
}

void HistoryRow::toggle()
{
    m_model.togglePick(m_record->id());
}

QString HistoryRow::accessibleSummary() const
{
    const QString body = m_record->status() == DictationStatus::typed ? m_text->text() : m_body->text();
    return m_date->text() + QStringLiteral(", ") + body;
}

QMenu *HistoryRow::makeContextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    // The actions keep the record of this moment, so an open menu still acts on it after
    // setRecord(). Copying from the menu does not mark the row as copied.
    Dictation *record = m_record;
    if (record->status() == DictationStatus::typed) {
        menu->addAction(QStringLiteral("Copy"), this, [record] { PlainClipboard::put(record->text().trimmed()); });
        if (const auto original = record->originalIfChanged()) {
            // Captured by value, as the optional is gone by the time the action runs.
            const QString text = *original;
            menu->addAction(copyOriginalTitle(), this, [text] { PlainClipboard::put(text); });
        }
    } else {
        QAction *retry = menu->addAction(retryTitle(*record), this, [this, record] { m_retries.retry(record, false); });
        retry->setEnabled(canRetry());
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete"), this, [this, record] { m_model.deleteWithUndo(record); });
    return menu;
}

int HistoryRow::heightForWidth(int width) const
{
    // Wrapped text takes more lines in a narrower row, so the height has to come from the layout.
    return layout()->heightForWidth(width);
}

void HistoryRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A press on the row that is released outside it picks nothing, so the user can still back
    // out.
    if (m_model.isSelecting() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        toggle();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void HistoryRow::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = makeContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // popup() returns at once, so the menu has to outlive this call; it frees itself when it
    // closes.
    menu->popup(event->globalPos());
}

void HistoryRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The glyphs are drawn in the palette's colours: a change of appearance draws them again.
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

void HistoryRow::paintEvent(QPaintEvent *)
{
    // A hairline under each row, inset like the text.
    QPainter painter(this);
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.1f);
    painter.setPen(line);
    // In a row 400 wide and 60 high the line runs from x 12 to 388 at y 59, the last pixel row
    // inside the widget.
    painter.drawLine(12, height() - 1, width() - 12, height() - 1);
}
