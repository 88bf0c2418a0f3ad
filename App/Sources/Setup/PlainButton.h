#pragma once

#include <QAbstractButton>

// A borderless button that is its symbol and title alone, in the palette's button text colour:
// no bevel and no padding at its sides, so that its edges are those of what it shows and it
// lines up with the texts beside and under it. Keyboard focus underlines the title; a press
// dims it.
class PlainButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit PlainButton(const QString &title, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The space between the symbol and the title.
    static constexpr int gap = 4;
    // Room above and below the title, so that the button is easy to hit.
    static constexpr int verticalPadding = 3;
};
