#pragma once

#include <QAbstractButton>
#include <QString>

// One clickable row of the Help page's sidebar: a section (a level-2 heading) or, indented and
// smaller, a sub-section, drawn as SidebarRowDelegate draws sidebar rows. The title takes at
// most two lines.
class HelpSidebarRow : public QAbstractButton
{
    Q_OBJECT

public:
    HelpSidebarRow(const QString &title, bool isChild, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    bool isChild() const { return m_child; }
    bool isSelected() const { return isChecked(); }
    void setSelected(bool selected) { setChecked(selected); }
    bool isHovering() const { return m_hovering; }

    // The title as laid out in that width: one or two lines, the second one elided.
    static QStringList lines(const QString &title, const QFont &font, int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void nextCheckState() override {}

private:
    QFont titleFont() const;
    QMargins textMargins() const;

    QString m_title;
    bool m_child = false;
    bool m_hovering = false;
};
