#include "Help/WendlowAboutView.h"

#include "Pages/PageTitle.h"

WendlowAboutView::WendlowAboutView(QWidget *parent)
    : QWidget(parent)
{
    PageTitle::standIn(this, QStringLiteral("About"));
}
