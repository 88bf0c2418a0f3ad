#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QMimeData;
class QPushButton;

// The drop area of the Files page: a dashed rounded box that takes a drop of anything, lit in
// the brand colour while a drag hovers over it, with the page's invitation, the Choose Files…
// button and, while the speech model is missing, a warning.
class FileDropArea : public QWidget
{
    Q_OBJECT

public:
    explicit FileDropArea(QWidget *parent = nullptr);

    bool isTargeted() const { return m_targeted; }
    QPushButton *chooseButton() const { return m_choose; }
    QLabel *modelWarning() const { return m_warning; }

    static QString title();
    static QString detail();
    static QString modelMissingText();
    static QString accessibleLabel();

Q_SIGNALS:
    // Every drop is taken; its data is valid only while the signal runs.
    void dropped(const QMimeData *data);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setTargeted(bool targeted);

    bool m_targeted = false;
    QPushButton *m_choose = nullptr;
    QLabel *m_warning = nullptr;
};
