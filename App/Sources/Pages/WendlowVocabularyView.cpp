#include "Pages/WendlowVocabularyView.h"

#include "Pages/PageTitle.h"

WendlowVocabularyView::WendlowVocabularyView(ModelContext &, QWidget *parent)
    : QWidget(parent)
{
    PageTitle::standIn(this, QStringLiteral("Vocabulary"));
}
