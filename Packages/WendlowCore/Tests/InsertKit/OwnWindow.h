#pragma once

#include <QString>
#include <QWindow>

// A window of the test process itself. An `editable` one acts as a focused text field: it says
// so to input-method queries and pastes the clipboard's text on Ctrl+V.
class OwnWindow : public QWindow
{
public:
    explicit OwnWindow(bool editable);

    // Shows the window and activates it through the window manager until it is in front with
    // keyboard focus; false when it never got there.
    bool bringToFront();

    // What Ctrl+V pasted, in order.
    QString pasted() const { return m_pasted; }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_editable;
    QString m_pasted;
};
