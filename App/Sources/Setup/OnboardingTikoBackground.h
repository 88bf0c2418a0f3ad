#pragma once

#include <QWidget>

// The backdrop of the setup steps: the window background, with a large, faint, tilted portrait
// of Tiko cut off by the bottom-trailing corner. The steps are laid out on top of it; it takes
// no clicks of its own.
class OnboardingTikoBackground : public QWidget
{
    Q_OBJECT

public:
    explicit OnboardingTikoBackground(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
