#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

// The content of a notice: the brand glyph, the message, an optional action button and a
// close button, on a dark rounded strip 460 points wide.
class NoticeView : public QWidget
{
    Q_OBJECT

public:
    struct Action
    {
        QString label;
        std::function<void()> run;
    };

    static constexpr int fixedWidth = 460;

    NoticeView(const QString &message, std::optional<Action> action, std::function<void()> close,
               QWidget *parent = nullptr);

    QString message() const { return m_message; }
    QPushButton *actionButton() const { return m_actionButton; }
    QPushButton *closeButton() const { return m_closeButton; }
    bool isHovered() const { return m_hovered; }

    // Fits the notice into at most maxHeight, eliding the message when it would be taller.
    void fitTo(int maxHeight);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int labelWidth() const;
    int heightFor(const QString &text) const;

    QString m_message;
    QLabel *m_label = nullptr;
    QPushButton *m_actionButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    bool m_hovered = false;
};
