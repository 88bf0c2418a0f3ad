#pragma once

#include <QFrame>

class QLineEdit;
class QToolButton;

// A search field in the frame every field has: a magnifying glass, the field, and a clear
// button while the field holds text. The field keeps its own Undo (Ctrl+Z).
class SearchBox : public QFrame
{
    Q_OBJECT

public:
    explicit SearchBox(const QString &placeholder, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QToolButton *clearButton() const { return m_clear; }
    QString text() const;

    static QString clearLabel();

Q_SIGNALS:
    void textChanged(const QString &text);

private:
    QLineEdit *m_field;
    QToolButton *m_clear;
};
