#include "Pages/WendlowFilesView.h"

#include "Pages/PageTitle.h"

WendlowFilesView::WendlowFilesView(DictationSession &, QWidget *parent)
    : QWidget(parent)
{
    PageTitle::standIn(this, QStringLiteral("Files"));
}
