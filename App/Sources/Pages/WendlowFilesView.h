#pragma once

#include <QWidget>

class DictationSession;

// The Files page. For now it shows only its title.
class WendlowFilesView : public QWidget
{
    Q_OBJECT

public:
    explicit WendlowFilesView(DictationSession &session, QWidget *parent = nullptr);
};
