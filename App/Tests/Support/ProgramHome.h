#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A throw-away home for programs the tests start (wendlow, wendlow-share): HOME and, unless
// `onlyHome`, XDG folders of their own outside it, a private runtime folder, and the display,
// sound server and bus the program is given. Nothing else of the test's environment is passed.
class ProgramHome
{
public:
    explicit ProgramHome(bool onlyHome = false);

    QString home() const;
    QString dataHome() const;
    QString configHome() const;
    // Wendlow's data folder and its received-files folder; not created here.
    QString dataFolder() const;
    QString receivedFolder() const;
    // A folder of the test's own beside the home, for files to share.
    QString scratch() const;

    QProcessEnvironment environment(const QString &busAddress, const QString &platform) const;

private:
    QTemporaryDir m_root;
    bool m_onlyHome;
};
