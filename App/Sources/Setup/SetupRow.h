#pragma once

#include <QWidget>

class QHBoxLayout;

// The card of one permission, microphone or model in the setup steps: its content in a row
// (14 apart, 14 in from the sides, at least 58 tall) on a rounded card of the control colour,
// outlined more strongly and lifted by a faint shadow while selected.
class SetupRow : public QWidget
{
    Q_OBJECT

public:
    // Room around the card for its shadow (3 points of blur, 1 point down): the card is drawn
    // this far in from the row's edges.
    static constexpr int shadowRoom = 3;

    explicit SetupRow(QWidget *parent = nullptr);

    QHBoxLayout *rowLayout() const { return m_content; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    // The card itself, for the rows that are buttons as a whole.
    static void paintCard(QPainter &painter, const QRect &rect, bool selected, const QPalette &palette);
    static QHBoxLayout *makeContent(QWidget *row);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_content;
    bool m_selected = false;
};
