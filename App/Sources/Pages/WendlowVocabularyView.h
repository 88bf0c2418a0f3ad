#pragma once

#include <QWidget>

class ModelContext;

// The Vocabulary page. For now it shows only its title.
class WendlowVocabularyView : public QWidget
{
    Q_OBJECT

public:
    explicit WendlowVocabularyView(ModelContext &context, QWidget *parent = nullptr);
};
