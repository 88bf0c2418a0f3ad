#pragma once

#include "Help/CopySupportInfoButton.h"
#include "Help/HelpSection.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class HelpPageModel;
class HelpSidebarRow;
class Permissions;
class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

// The Help page: a sidebar of the guide's sections beside the guide itself, which is the
// shared model's browser, borrowed while the page is shown. The sidebar searches (typing
// filters the sections, Return finds the next match in the guide), lists the sections with the
// current one highlighted and its sub-sections unfolded, sets the text size (Ctrl+−, Ctrl+0,
// Ctrl+=) and prints. An anchor left under "WendlowHelpAnchor" is opened once the guide is
// loaded, and the key is cleared. Only the search text belongs to the page; everything else
// lives in the model and survives the next visit.
class WendlowHelpView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int sidebarWidth = 236;

    WendlowHelpView(HelpPageModel &model, const Permissions &permissions, QWidget *parent = nullptr);
    ~WendlowHelpView() override;

    QString query() const;
    QLineEdit *searchField() const { return m_search; }
    QToolButton *clearButton() const { return m_clear; }
    QFrame *searchBox() const { return m_searchBox; }
    QLabel *noMatchLabel() const { return m_noMatch; }
    QList<HelpSidebarRow *> rows() const { return m_rows; }
    // The support button under the troubleshooting section, when it is listed.
    CopySupportInfoButton *supportButton() const { return m_support; }
    QToolButton *smallerButton() const { return m_smaller; }
    QToolButton *resetButton() const { return m_reset; }
    QToolButton *biggerButton() const { return m_bigger; }
    QToolButton *printButton() const { return m_print; }

    static QString searchPlaceholder();
    static QString noMatchText(const QString &query);
    static int percent(double zoomLevel);
    static QString resetTitle(double zoomLevel);
    static QString resetToolTip(double zoomLevel);
    static QString resetAccessibleName(double zoomLevel);
    static QString smallerToolTip();
    static QString biggerToolTip();
    static QString printTitle();
    static QString printToolTip();

    // Opens the anchor left under "WendlowHelpAnchor" once the guide is loaded, then clears it.
    void openPendingAnchor();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *makeSidebar();
    QWidget *makeSearchBox();
    QWidget *makeZoomRow();
    void modelChanged();
    void rebuildList();
    void updateSelection();
    void updateZoomRow();
    // Glyphs and fills drawn from the palette, again whenever the appearance changes.
    void restyle();
    HelpSidebarRow *addRow(const QString &title, bool isChild, const QString &id);

    HelpPageModel &m_model;
    const Permissions &m_permissions;
    QFrame *m_searchBox = nullptr;
    QLabel *m_glass = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clear = nullptr;
    QWidget *m_listHost = nullptr;
    QVBoxLayout *m_list = nullptr;
    QLabel *m_noMatch = nullptr;
    QList<HelpSidebarRow *> m_rows;
    QList<QString> m_rowIds;
    QList<QWidget *> m_listWidgets;
    QPointer<CopySupportInfoButton> m_support;
    QToolButton *m_smaller = nullptr;
    QToolButton *m_reset = nullptr;
    QToolButton *m_bigger = nullptr;
    QToolButton *m_print = nullptr;
    // What the list was built for: rebuilt only when one of these changes.
    QString m_builtQuery;
    QString m_builtSection;
    QList<HelpSection> m_builtSections;
    bool m_built = false;
    bool m_wasLoaded = false;
};
