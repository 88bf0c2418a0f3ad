#pragma once

#include <QString>
#include <QWidget>

// One line of plain text that, when it does not fit, is shortened instead of pushing its
// neighbours aside: in the middle by default ("Intervi…m4a", a file name keeps its ending), or
// where the mode says (a device's name ends in "…"). The whole text is its tooltip and
// accessible name.
class ElidedLabel : public QWidget
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr, Qt::TextElideMode mode = Qt::ElideMiddle);
    ElidedLabel(const QString &text, Qt::TextElideMode mode, QWidget *parent);

    void setText(const QString &text);
    QString text() const { return m_text; }
    // The text as it is drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    Qt::TextElideMode m_mode;
};
