#pragma once

#include <QWidget>

class DictationSession;
class ModelContext;

// The History page. For now it shows only its title.
class WendlowHistoryView : public QWidget
{
    Q_OBJECT

public:
    explicit WendlowHistoryView(ModelContext &context, DictationSession &session, QWidget *parent = nullptr);
};
