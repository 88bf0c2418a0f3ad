#pragma once

#include <QString>
#include <QWidget>

// One line of plain text that, when it does not fit, is shortened in the middle ("Intervi…m4a")
// instead of pushing its neighbours aside. The whole text is its tooltip and accessible name.
class ElidedLabel : public QWidget
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr);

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
};
