#pragma once

#include <QLabel>
#include <QStringList>

// A word-wrapped plain-text label that is as tall as the tallest of the texts it shows in turn,
// so that the window around it keeps its size when one of them replaces another. `narrower` is
// how much less room the label has beside the mark that some of its texts come with: the
// heights are those at the narrower width, whether the mark shows or not.
class SteadyLabel : public QLabel
{
    Q_OBJECT

public:
    explicit SteadyLabel(QWidget *parent = nullptr);

    // Every text the label may show, and the room a mark beside it takes while it shows.
    void setTexts(const QStringList &texts, int narrower);

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

private:
    // The height of `text` in this label at `width`, margins included.
    int heightOf(const QString &text, int width) const;

    QStringList m_texts;
    int m_narrower = 0;
};
