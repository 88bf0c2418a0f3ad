#pragma once

#include "Surfaces/MainPages.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class BandTab;
class DictationSession;
class FloatingButton;
class HotkeyController;
class ModelContext;
class Permissions;
class WelcomeSheet;

class QHBoxLayout;
class QVBoxLayout;

// The whole content of the main window: the header on the brand band (mark, name, version and
// the seven page tabs) above the selected page. Only the selected page exists: it is built
// afresh when the selection changes and dropped with its state when another is selected.
// The selection lives in the user defaults ("WendlowSelectedPage"), so writing that key from
// anywhere switches the page; no other part holds this view.
class WendlowMainView : public QWidget
{
    Q_OBJECT

public:
    using Page = MainPages::Page;

    // What the pages are built with.
    struct Environment
    {
        ModelContext &context;
        DictationSession &session;
        HotkeyController &hotkeys;
        FloatingButton &floatingButton;
        Permissions &permissions;
    };

    // The least size; wider when the header needs more to show every tab whole.
    static constexpr int minimumWidth = 680;
    static constexpr int minimumHeight = 600;


    explicit WendlowMainView(Environment environment, QWidget *parent = nullptr);

    Page shownPage() const { return m_shown; }
    QWidget *currentPage() const { return m_page; }
    BandTab *tab(Page page) const;
    WelcomeSheet *welcomeSheet() const;

    QSize minimumSizeHint() const override;

    // Presents the welcome step as a sheet when setup is complete, the welcome was never
    // finished and the setup window is not showing it itself. Run each time the view appears;
    // the sheet comes up once the window is on screen.
    void applyWelcomeRule();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeHeader();
    QWidget *makePage(Page page);
    void followSelection();
    void showPage(Page page);

    Environment m_environment;
    QWidget *m_header = nullptr;
    QList<BandTab *> m_tabs;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_page = nullptr;
    Page m_shown = Page::home;
    QPointer<WelcomeSheet> m_welcome;
};
