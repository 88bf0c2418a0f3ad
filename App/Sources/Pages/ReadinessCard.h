#pragma once

#include "Pages/Readiness.h"

#include <QHash>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

// "Finish setting up": one row per problem of a Readiness, with its explanation, the optional
// fix line and its button. A button runs its step through the function the card is given.
class ReadinessCard : public QWidget
{
    Q_OBJECT

public:
    ReadinessCard(const Readiness &readiness, std::function<void(Readiness::Step)> run, QWidget *parent = nullptr);

    Readiness readiness() const { return m_readiness; }
    // Rebuilds the rows when the problems differ.
    void setReadiness(const Readiness &readiness);

    QLabel *explanation(const QString &id) const { return m_explanations.value(id); }
    QPushButton *actionButton(const QString &id) const { return m_actions.value(id); }
    QPushButton *fixButton(const QString &id) const { return m_fixes.value(id); }

private:
    void rebuild();
    QWidget *makeRow(const Readiness::Problem &problem);
    QPushButton *makeButton(const QString &title, Readiness::Step step, QWidget *parent);

    Readiness m_readiness;
    std::function<void(Readiness::Step)> m_run;
    QVBoxLayout *m_rows = nullptr;
    QHash<QString, QLabel *> m_explanations;
    QHash<QString, QPushButton *> m_actions;
    QHash<QString, QPushButton *> m_fixes;
};
