#include "Pages/WendlowHomeView.h"

#include "Pages/PageTitle.h"

WendlowHomeView::WendlowHomeView(DictationSession &, HotkeyController &, Permissions &, QWidget *parent)
    : QWidget(parent)
{
    PageTitle::standIn(this, QStringLiteral("Home"));
}
