#include "Settings/WendlowSettingsView.h"

#include "Pages/PageTitle.h"

WendlowSettingsView::WendlowSettingsView(QWidget *parent)
    : QWidget(parent)
{
    PageTitle::standIn(this, QStringLiteral("Settings"));
}
