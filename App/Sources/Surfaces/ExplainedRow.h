#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class HelpLink;
class QLabel;

// The one layout of a setting: its title (with a help button when it has a help anchor), the
// explanation under it, wrapping onto as many lines as it needs, and the control at the
// trailing edge. Title and explanation may hold "**bold**" spans. The row holds no state.
class ExplainedRow : public QWidget
{
    Q_OBJECT

public:
    ExplainedRow(const QString &title, const QString &explanation, std::optional<QString> helpAnchor,
                 QWidget *control, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QLabel *explanationLabel() const { return m_explanation; }
    HelpLink *helpLink() const { return m_help; }
    QWidget *control() const { return m_control; }

private:
    QLabel *m_title = nullptr;
    QLabel *m_explanation = nullptr;
    HelpLink *m_help = nullptr;
    QWidget *m_control = nullptr;
};
