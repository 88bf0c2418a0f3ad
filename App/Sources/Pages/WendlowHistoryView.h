#pragma once

#include <QUuid>
#include <QWidget>

class RecordRetry;
class HistoryModel;
class HistoryRow;
class LazyList;
class ModelContext;
class QLabel;
class QPushButton;
class QStackedWidget;
class SearchBox;
class SegmentedControl;

// The History page: every kept dictation, newest first, narrowed by a time range and by words;
// copy, retry and delete one, or pick several to copy or delete together; delete everything.
// One deletion can be undone for 10 seconds, by the banner's Undo or by Undo in the Edit menu
// (Ctrl+Z) when the focused control has no undo of its own. It warns when history lives in
// memory only and says when history is off.
//
// What it shows and does is HistoryModel; this view builds the controls and follows the model
// and the session's retries.
class WendlowHistoryView : public QWidget
{
    Q_OBJECT

public:
    WendlowHistoryView(ModelContext &context, RecordRetry &retries, QWidget *parent = nullptr);
    ~WendlowHistoryView() override;

    HistoryModel &model() const { return *m_model; }

    SearchBox *searchBox() const { return m_search; }
    SegmentedControl *periodPicker() const { return m_period; }
    QLabel *summaryLabel() const { return m_summary; }
    QPushButton *selectButton() const { return m_select; }
    QPushButton *deleteAllButton() const { return m_deleteAll; }
    QPushButton *selectAllButton() const { return m_selectAll; }
    QPushButton *copySelectedButton() const { return m_copySelected; }
    QPushButton *deleteSelectedButton() const { return m_deleteSelected; }
    QPushButton *doneButton() const { return m_done; }
    QLabel *temporaryWarningLabel() const { return m_temporary; }
    QWidget *undoBanner() const { return m_banner; }
    QLabel *undoBannerLabel() const { return m_bannerLabel; }
    QPushButton *undoButton() const { return m_undo; }
    QLabel *historyOffLabel() const { return m_off; }
    QLabel *emptyLabel() const { return m_emptyMessage; }
    bool showsEmptyState() const;
    LazyList *list() const { return m_list; }
    // The row of a listed dictation while it is in view.
    HistoryRow *rowFor(const QUuid &id) const;

    void copySelected();
    void deleteSelected();
    void deleteAll();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeHeader();
    QWidget *makeEmptyState();
    void refresh();
    void readKeepHistory();
    int estimateRowHeight(int row, int width) const;

    RecordRetry &m_retries;
    HistoryModel *m_model;
    SearchBox *m_search = nullptr;
    SegmentedControl *m_period = nullptr;
    QLabel *m_summary = nullptr;
    QPushButton *m_select = nullptr;
    QPushButton *m_deleteAll = nullptr;
    QPushButton *m_selectAll = nullptr;
    QPushButton *m_copySelected = nullptr;
    QPushButton *m_deleteSelected = nullptr;
    QPushButton *m_done = nullptr;
    QLabel *m_temporary = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerLabel = nullptr;
    QPushButton *m_undo = nullptr;
    QLabel *m_off = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyMessage = nullptr;
    LazyList *m_list = nullptr;
};
