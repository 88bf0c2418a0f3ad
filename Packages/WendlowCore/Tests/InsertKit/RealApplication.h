#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QMetaType>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// An application users dictate into, from the desktop's own packages, started inside the test
// desktop with its accessibility on and a field ready for text. A terminal runs `cat` into a
// file at its prompt (what is pasted is never run), after the text given to `start` was printed
// before the cursor; an editor opens a file of that text with the cursor at its end. `finish`
// reads the field back through the application itself: the terminal's input ends and the file
// `cat` wrote is read; the editor saves its document, which is read.
//
// Start-up waits on conditions only (the window of the application in front, its focused
// accessible element with the cursor where the text ends), within generous bounds for a loaded
// machine. An application that is not installed is reported by `installed`, so that tests can
// say which package is missing.
class RealApplication
{
public:
    // Each kind knows how to start its program, where its field is and how to read it back.
    struct Kind
    {
        QString name;       // for row names and messages: "GNOME Terminal"
        QString program;    // the executable a test checks for
        QString windowClass; // the class of its windows (WM_CLASS), any case
        bool terminal = false;
        // The program and its arguments for a document or a shell command line.
        std::function<QStringList(const QString &document, const QString &command)> arguments;
        // Whether the application needs a session bus of its own (GNOME Terminal's server is one
        // per bus, activated by the client): it gets a private one, on the same accessibility bus.
        bool privateBus = false;
    };

    static Kind gnomeTerminal();
    static Kind konsole();
    static Kind gedit();
    // Each of the above, for tables of test rows.
    static QList<Kind> all();

    explicit RealApplication(Kind kind);
    ~RealApplication();

    bool installed() const;
    const Kind &kind() const { return m_kind; }

    // Starts it with `before` in the field before the cursor (a terminal's text is one line) and
    // waits until its field has the keyboard focus with the cursor after that text. False (and
    // `failure` says why) when it did not get there.
    bool start(const QString &before = QString());
    QString failure() const { return m_failure; }

    // The process that owns the application's window (for GNOME Terminal its server).
    qint64 processId() const { return m_windowProcess; }
    // Activates its window and waits until its field has the focus again.
    bool bringToFront();

    // The whole text of the field, read back through the application (see above): for a
    // terminal the text printed before the cursor and the line `cat` wrote, without the line end
    // that ended it; for an editor its saved document, without the line end it adds. Ends a
    // terminal's input, so call it once.
    QString finish();

private:
    bool startBus(QProcessEnvironment environment);
    bool waitForField(int caret);
    bool fail(const QString &why);
    QByteArray fileContents() const;

    Kind m_kind;
    QTemporaryDir m_dir;
    QProcess m_process;
    QProcess m_bus;
    QString m_file;
    QString m_before;
    qint64 m_windowProcess = 0;
    quint64 m_window = 0;
    QString m_failure;
};

Q_DECLARE_METATYPE(RealApplication::Kind)
