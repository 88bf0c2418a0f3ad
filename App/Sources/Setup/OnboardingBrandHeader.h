#pragma once

#include <QWidget>

#include <optional>

// The band across the top of the setup window: the brand mark, the heading, the tagline and,
// while a numbered setup runs, the step counter, white on the brand band. It holds no state;
// a screen reader reads it as one element, heading, tagline and counter in one go.
class OnboardingBrandHeader : public QWidget
{
    Q_OBJECT

public:
    // A totalSteps below 1 shows no counter.
    OnboardingBrandHeader(const QString &title, int currentStep, int totalSteps, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    // "Step 2 of 3", never past the total; none without a numbered setup.
    std::optional<QString> counterText() const { return counterText(m_currentStep, m_totalSteps); }

    static std::optional<QString> counterText(int currentStep, int totalSteps);
    static QString tagline();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    int m_currentStep;
    int m_totalSteps;
};
