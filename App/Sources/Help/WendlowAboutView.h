#pragma once

#include <QWidget>

// The About page. For now it shows only its title.
class WendlowAboutView : public QWidget
{
    Q_OBJECT

public:
    explicit WendlowAboutView(QWidget *parent = nullptr);
};
