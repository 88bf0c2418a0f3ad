#include "Pages/WendlowHistoryView.h"

#include "Pages/PageTitle.h"

WendlowHistoryView::WendlowHistoryView(ModelContext &, DictationSession &, QWidget *parent)
    : QWidget(parent)
{
    PageTitle::standIn(this, QStringLiteral("History"));
}
