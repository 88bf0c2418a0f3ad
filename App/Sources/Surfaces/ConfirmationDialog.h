#pragma once

#include "Surfaces/Confirmation.h"

#include <QDialog>
#include <QImage>
#include <QPainterPath>

class QLabel;
class QPushButton;

// The window of a confirmation: the question in bold, the message in a smaller font under it,
// and at the trailing edge the standard Cancel beside the destructive button, whose title is in
// the danger tone. Cancel is the default button and has the focus, so Return and Escape both
// keep the data. The window is as wide as its longer text needs for one line, within a least and
// a greatest width (a short message stays on one line, a long one wraps), and of one size: a
// dialog window asks the window manager for neither a minimise nor a maximise button, and one
// size leaves nothing to maximise or resize. Like a sheet it has no title bar of its own: a card
// with rounded corners, an edge and a soft shadow that part it from the window behind, in the
// light and the dark appearance, kept centred over that window as it moves. Accepted when the
// user chose the action.
class ConfirmationDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int leastTextWidth = 300;
    static constexpr int greatestTextWidth = 420;
    static constexpr int cornerRadius = 12;
    // The room around the card that its shadow falls on.
    static constexpr int shadowMargin = 16;

    explicit ConfirmationDialog(const Confirmation::Question &question, QWidget *parent = nullptr);

    QLabel *questionLabel() const { return m_question; }
    QLabel *messageLabel() const { return m_message; }
    QPushButton *actionButton() const { return m_action; }
    QPushButton *cancelButton() const { return m_cancel; }
    // The card, in the dialog's coordinates: all of it but the shadow's margin.
    QRect cardRect() const;
    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *textLabel(const QString &text, const QFont &font);
    void fitToText();
    QPainterPath cardShape() const;
    void placeOverItsWindow();
    const QImage &shadow();

    QLabel *m_question = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_action = nullptr;
    QPushButton *m_cancel = nullptr;
    QImage m_shadow;
};
