#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

// One stored entry of the Vocabulary page: its text (for a fix, the heard forms, an arrow and
// what is written instead), then the buttons that change and remove it.
class VocabularyRow : public QWidget
{
    Q_OBJECT

public:
    // `written` null: a name or term, shown without an arrow.
    VocabularyRow(const QString &shown, const QString &written, QWidget *parent = nullptr);

    // The texts of the entry the row stands for now.
    void setTexts(const QString &shown, const QString &written);

    QLabel *label() const { return m_label; }
    QLabel *writtenLabel() const { return m_written; }
    QToolButton *changeButton() const { return m_change; }
    QToolButton *removeButton() const { return m_remove; }

private:
    QLabel *m_label = nullptr;
    QLabel *m_written = nullptr;
    QToolButton *m_change = nullptr;
    QToolButton *m_remove = nullptr;
};
