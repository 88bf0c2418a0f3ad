#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A web browser users dictate into, started as users start it (its default flags, a scratch
// profile) on a local page with a textarea ("area"), an input ("line"), a contenteditable
// ("rich"), a read-only textarea ("fixed") and a button ("push"). The page names its fields'
// values in its title, which `values` reads back from the browser's window.
//
// Start-up waits on conditions only: the window in front, the page loaded with the field
// focused, and the accessibility bus reading that field as focused.
class BrowserPage
{
public:
    enum class Browser { chromium, firefox };

    explicit BrowserPage(Browser browser);
    ~BrowserPage();

    static QString name(Browser browser);
    bool installed() const;

    // Opens the page with `field` focused and the caret after `before`. False (and `failure`
    // says why) when it did not get there.
    bool start(const QString &field, const QString &before = QString());
    QString failure() const { return m_failure; }
    qint64 processId() const { return m_process.processId(); }

    // The page's own report: "focus" and one value per field; empty when the title says none.
    QJsonObject values() const;
    QString value(const QString &field) const { return values().value(field).toString(); }

private:
    bool fail(const QString &why);
    QString title() const;

    Browser m_browser;
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_failure;
};
