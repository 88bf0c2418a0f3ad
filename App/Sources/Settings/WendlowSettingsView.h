#pragma once

#include <QWidget>

// The Settings page. For now it shows only its title.
class WendlowSettingsView : public QWidget
{
    Q_OBJECT

public:
    explicit WendlowSettingsView(QWidget *parent = nullptr);
};
