#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The clipboard owner of targets/ClipboardOwner.c as a child of the test: another program's
// clipboard of a text and, when given, an HTML text, which logs every request it gets.
class ClipboardOwnerProgram
{
public:
    explicit ClipboardOwnerProgram(const QString &text, const QString &html = QString());
    ~ClipboardOwnerProgram();

    // Returns once the X server names it the clipboard's owner.
    bool start();
    // The targets it was asked for so far, in order.
    QStringList requests();

private:
    QStringList m_arguments;
    QProcess m_process;
    QStringList m_requests;
};
