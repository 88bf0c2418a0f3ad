#pragma once

#include <QObject>

#include <functional>

class QAction;
class QMenuBar;
class QWidget;

// The application's menu actions, made once at launch: the menu bar of the main window is
// built from them, and every window of the application carries them, so that Ctrl+, (Settings),
// Ctrl+W (close the window) and Ctrl+Q (quit) work in whichever of its windows is active.
class AppActions : public QObject
{
    Q_OBJECT

public:
    struct Handlers
    {
        std::function<void()> openAbout;
        std::function<void()> checkForUpdates;
        std::function<void()> openSettings;
        std::function<void()> openHelp;
        std::function<void()> quit;
    };

    explicit AppActions(Handlers handlers, QObject *parent = nullptr);
    ~AppActions() override;

    // The actions of the windows of this process, once made.
    static AppActions *current();

    // The Wendlow, Edit, Window and Help menus.
    QMenuBar *makeMenuBar(QWidget *parent) const;
    // Adds the application-wide shortcuts to a window of ours.
    void installOn(QWidget *window) const;

    QAction *about = nullptr;
    QAction *checkForUpdates = nullptr;
    QAction *settings = nullptr;
    QAction *quit = nullptr;
    QAction *undo = nullptr;
    QAction *redo = nullptr;
    QAction *cut = nullptr;
    QAction *copy = nullptr;
    QAction *paste = nullptr;
    QAction *selectAll = nullptr;
    QAction *minimize = nullptr;
    QAction *close = nullptr;
    QAction *help = nullptr;

Q_SIGNALS:
    // Undo was chosen while the focused widget has no undo of its own (a page may take it).
    void undoRequested();
};

// installOn() of the current actions; does nothing before they exist.
namespace WindowShortcuts {
void install(QWidget *window);
}
