#pragma once

#include <QColor>
#include <QWidget>

// The card behind a section of a page: the content padded by 20 points, the full width offered,
// on a rounded rectangle (radius 16) washed with a colour at 8 % or, plain, with the faintest
// neutral fill. No border, no shadow.
class CardBackground : public QWidget
{
    Q_OBJECT

public:
    struct Look
    {
        bool tinted = false;
        QColor color;

        static Look plain() { return {false, {}}; }
        static Look tint(const QColor &color) { return {true, color}; }
    };

    explicit CardBackground(QWidget *content, Look look = Look::plain(), QWidget *parent = nullptr);

    Look look() const { return m_look; }
    void setLook(Look look);
    QColor fill() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
};
