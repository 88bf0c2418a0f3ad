#pragma once

#include <QScrollArea>

// A scroll area as tall as its content where the window gives it the room, never shorter than
// `least` (or than its content, when that is shorter), and scrolling when its content is taller
// than the room. The room is set from outside, by what knows the window's height (the setup
// view, on every change of the window's size or layout); until then it is `least`. It asks its
// layout for the new height whenever the content's layout changes, as rows come and go
// (QScrollArea keeps the first size it read of its content). The content takes the width of
// the view and never scrolls sideways.
class GrowingScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    GrowingScrollArea(QWidget *content, int least, QWidget *parent = nullptr);

    // The height the window has for the area; less than its least counts as its least.
    void setRoom(int height);
    int room() const { return m_room; }
    // The height it takes in the least room, at `width`.
    int leastHeight(int width) const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

Q_SIGNALS:
    // The scroll bar came into view (it shows while the content is taller than the area) or left it.
    void scrollBarShown(bool shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The content's height at the width of the view inside `width`, with the frame.
    int contentHeight(int width) const;

    int m_least;
    int m_room;
    bool m_barShown = false;
};
