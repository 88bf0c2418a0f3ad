#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

// "Your last dictation": the last text (the cleaned one when cleanup changed it), Copy, Copy
// Original while there is a cleaned text, and where else the text is kept.
class LastTextCard : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maximumLines = 6;

    explicit LastTextCard(QWidget *parent = nullptr);

    // `inHistory` false: History could not keep it (the store refused it, or lives in memory).
    void setTexts(const std::optional<QString> &cleaned, const std::optional<QString> &original, bool historyOff,
                  bool inHistory = true);

    // The text shown and copied: the cleaned one, else the original.
    static std::optional<QString> shownText(const std::optional<QString> &cleaned, const std::optional<QString> &original);
    static QString caption(bool historyOff, bool inHistory = true);
    static QString notKeptCaption();
    static QString copyOriginalToolTip();

    QLabel *textLabel() const { return m_text; }
    QLabel *captionLabel() const { return m_caption; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *copyOriginalButton() const { return m_copyOriginal; }

private:
    std::optional<QString> m_shown;
    QLabel *m_text = nullptr;
    QLabel *m_caption = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_copyOriginal = nullptr;
};
