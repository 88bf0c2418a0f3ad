#pragma once

#include "Pages/MarkedText.h"
#include "Surfaces/RoundCheck.h"

#include <QStringList>
#include <QWidget>

class RecordRetry;
class Dictation;
class HistoryModel;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

// One dictation of the History list: when it was made, its text with the search words marked
// (or, when it never reached the user, what went wrong), the one action that fits its status
// and Delete, with the same actions in its context menu. In selection mode it shows a check
// mark instead of buttons, and a click anywhere on it picks or unpicks it.
//
// It holds no state of its own: refresh() reads the record, the page's model and the
// session's retries again.
class HistoryRow : public QWidget
{
    Q_OBJECT

public:
    HistoryRow(Dictation &record, HistoryModel &model, RecordRetry &retries, QWidget *parent = nullptr);

    Dictation &record() const { return *m_record; }
    // Shows another record in this row, or the same one as it is now.
    void setRecord(Dictation &record);
    void refresh();

    // "Copy", "Copied", "Try Again", "Restore" or "Working…"; empty in selection mode.
    QPushButton *actionButton() const { return m_action; }
    QToolButton *deleteButton() const { return m_delete; }
    QLabel *dateLabel() const { return m_date; }
    // The body of a failed or cancelled dictation.
    QLabel *bodyLabel() const { return m_body; }
    // The text of a typed dictation.
    MarkedText *textView() const { return m_text; }
    RoundCheck *checkMark() const { return m_check; }
    bool isChecked() const;

    // The context menu as a right click opens it.
    QMenu *makeContextMenu(QWidget *parent);
    // What a click in selection mode does.
    void toggle();
    // What a screen reader reads for the row in selection mode.
    QString accessibleSummary() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // Where the search terms occur in the shown text, ignoring case and accents.
    static QList<MarkedText::Mark> marks(const QString &shown, const QStringList &terms);
    static QString actionTitle(const Dictation &record, bool retrying, bool copied);
    static QString retryTitle(const Dictation &record);
    static QString copyOriginalTitle();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool isRetrying() const;
    bool canRetry() const;
    void runAction();
    void copy();

    Dictation *m_record;
    HistoryModel &m_model;
    RecordRetry &m_retries;
    RoundCheck *m_check = nullptr;
    QLabel *m_date = nullptr;
    QLabel *m_body = nullptr;
    MarkedText *m_text = nullptr;
    QPushButton *m_action = nullptr;
    QToolButton *m_delete = nullptr;
};
