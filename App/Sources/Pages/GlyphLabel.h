#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <optional>

// A glyph of Surfaces/Symbol drawn in a colour of the palette (or a fixed one) at paint time,
// so it follows a change between the light and the dark appearance. Hidden from screen readers.
class GlyphLabel : public QWidget
{
    Q_OBJECT

public:
    GlyphLabel(const QString &name, QPalette::ColorRole role, int side = 16, QWidget *parent = nullptr);
    GlyphLabel(const QString &name, const QColor &color, int side = 16, QWidget *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    void setRole(QPalette::ColorRole role);
    // Multiplies the colour's opacity (a fainter level of the same colour).
    void setOpacity(double opacity);
    QColor color() const;

    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    QPalette::ColorRole m_role = QPalette::WindowText;
    std::optional<QColor> m_fixed;
    double m_opacity = 1.0;
    int m_side;
};

// A borderless button showing only a glyph in the secondary colour, redrawn when the
// appearance changes.
class SymbolButton : public QToolButton
{
    Q_OBJECT

public:
    explicit SymbolButton(const QString &name, QWidget *parent = nullptr, int side = 16);

protected:
    void changeEvent(QEvent *event) override;

private:
    void paintIcon();

    QString m_name;
    int m_side;
};
