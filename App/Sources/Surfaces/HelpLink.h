#pragma once

#include <QString>
#include <QToolButton>

// The small question-mark button beside a setting or a section title, in the secondary text
// colour of the appearance, drawn again when the appearance changes. A click leaves the
// anchor for the Help page ("WendlowHelpAnchor") and then selects that page
// ("WendlowSelectedPage"), in that order; it holds no reference to the window or the guide.
class HelpLink : public QToolButton
{
    Q_OBJECT

public:
    HelpLink(const QString &anchor, const QString &topic, QWidget *parent = nullptr);

    QString anchor() const { return m_anchor; }
    static QString label(const QString &topic);

    // What a click does.
    static void open(const QString &anchor);

protected:
    void changeEvent(QEvent *event) override;

private:
    // Draws the mark again in the colours of the appearance.
    void paintMark();

    QString m_anchor;
};
