#pragma once

#include <QList>
#include <QString>
#include <QTextEdit>

// A dictated text shown as plain text that can be selected and copied, with the places a
// search found marked by character formats (never markup built around the text), at most a
// given number of lines high.
class MarkedText : public QTextEdit
{
    Q_OBJECT

public:
    struct Mark
    {
        qsizetype start = 0;
        qsizetype length = 0;
        bool operator==(const Mark &) const = default;
    };

    explicit MarkedText(int maxLines, QWidget *parent = nullptr);

    void setMarkedText(const QString &text, const QList<Mark> &marks);
    QString text() const { return toPlainText(); }
    const QList<Mark> &marks() const { return m_marks; }
    // Selection mode of the History: the text takes no clicks, so the row gets them.
    void setInteractive(bool interactive);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The look of a mark: black on yellow, semibold.
    static QTextCharFormat markFormat();

protected:
    void wheelEvent(QWheelEvent *event) override;
    // The row's own menu is offered instead (its Copy copies the whole text).
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_maxLines;
    QList<Mark> m_marks;
};
