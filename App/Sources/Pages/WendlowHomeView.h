#pragma once

#include <QWidget>

class DictationSession;
class HotkeyController;
class Permissions;

// The Home page. For now it shows only its title.
class WendlowHomeView : public QWidget
{
    Q_OBJECT

public:
    explicit WendlowHomeView(DictationSession &session, HotkeyController &hotkeys, Permissions &permissions, QWidget *parent = nullptr);
};
