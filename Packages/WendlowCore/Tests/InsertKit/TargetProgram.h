#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// A real X client for the tests, exposed on the accessibility bus: the Qt Widgets target or the
// GTK one. Commands are answered on its standard output (see targets/QtTarget.cpp).
class TargetProgram
{
public:
    enum class Kind { qt, gtk };

    explicit TargetProgram(Kind kind, const QString &title = QStringLiteral("Insert target"));
    ~TargetProgram();

    bool start();
    qint64 processId() const { return m_process.processId(); }
    Kind kind() const { return m_kind; }

    // Sends one command and waits for its one-line answer (empty on timeout).
    QByteArray command(const QByteArray &line);
    bool focus(const QByteArray &widget);
    bool set(const QByteArray &widget, const QString &text);
    QString get(const QByteArray &widget);

    static QByteArray encoded(const QString &text);
    static QString kindName(Kind kind);

private:
    QByteArray readLine(int timeoutMs);

    Kind m_kind;
    QString m_title;
    QProcess m_process;
};
