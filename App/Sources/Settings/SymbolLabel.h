#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

// A line of plain text with a small glyph before it, wrapping onto as many lines as it needs:
// "In use" with a check mark, a warning with a triangle, a note with an info mark.
class SymbolLabel : public QWidget
{
    Q_OBJECT

public:
    enum class Tone { success, warning, secondary };

    SymbolLabel(const QString &symbol, Tone tone, const QString &text = {}, QWidget *parent = nullptr);

    // The text in a tone of its own, the glyph keeping the label's (a warning mark before a
    // note in the secondary tone).
    void setTextTone(Tone tone);
    void setText(const QString &text);
    QString text() const;
    QLabel *textLabel() const { return m_text; }
    Tone tone() const { return m_tone; }

protected:
    void changeEvent(QEvent *event) override;

private:
    static QColor color(Tone tone, bool dark);
    void paintTone();

    QString m_symbol;
    Tone m_tone;
    Tone m_textTone;
    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
};
