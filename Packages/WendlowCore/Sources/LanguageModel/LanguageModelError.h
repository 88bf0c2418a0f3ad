#pragma once

#include <QString>

#include <exception>

// The one error of the language-model runtime: loading a model folder or running a request
// failed. The message says what was wrong in plain words (a file name, a tensor name).
class LanguageModelError : public std::exception
{
public:
    explicit LanguageModelError(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8())
    {
    }

    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
