#pragma once

#include <QScrollArea>

// A scroll area as tall as its content, up to `tallest`, that scrolls from there on. It asks
// its layout for the new height whenever the content's layout changes, as rows come and go
// (QScrollArea keeps the first size it read of its content). The content takes the width of
// the view and never scrolls sideways.
class GrowingScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    GrowingScrollArea(QWidget *content, int tallest, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The content's height at the width of the view inside `width`.
    int contentHeight(int width) const;

    int m_tallest;
};
