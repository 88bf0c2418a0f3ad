#pragma once

#include <QWidget>

class HelpPageModel;

// The Help page, on the shared help model. For now it shows its title and takes the pending
// anchor ("WendlowHelpAnchor"), which it clears.
class WendlowHelpView : public QWidget
{
    Q_OBJECT

public:
    explicit WendlowHelpView(HelpPageModel &model, QWidget *parent = nullptr);
};
