#pragma once

#include <QLabel>

// One line of plain text that ends in "…" where its width is too small for it: it gets by with
// little width and shows as much of the text as fits. text() is what is shown (the whole text
// before it comes on screen), fullText() the whole; the layout that places it gives it the
// room to grow (a stretch).
class OneLineLabel : public QLabel
{
    Q_OBJECT

public:
    explicit OneLineLabel(const QString &text, QWidget *parent = nullptr);

    QString fullText() const { return m_full; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fit();

    QString m_full;
};
