#pragma once

#include <QString>
#include <QStringList>

#include <exception>

// The wrapping of a dictation for the cleanup model and the test every reply must pass before
// it may replace the user's words.
namespace CleanupGuard {

inline constexpr auto openingTag = "<dictation>";
inline constexpr auto closingTag = "</dictation>";

// Why a reply was refused; its description is shown to the user.
class Rejection : public std::exception
{
public:
    enum class Kind { droppedNumber, changedTooMuch };

    static Rejection droppedNumber(const QString &digitRun) { return Rejection(Kind::droppedNumber, digitRun); }
    static Rejection changedTooMuch() { return Rejection(Kind::changedTooMuch, QString()); }

    Kind kind() const { return m_kind; }
    QString digitRun() const { return m_digitRun; }
    QString errorDescription() const;
    const char *what() const noexcept override;

    bool operator==(const Rejection &other) const
    {
        return m_kind == other.m_kind && m_digitRun == other.m_digitRun;
    }

private:
    Rejection(Kind kind, const QString &digitRun);

    Kind m_kind;
    QString m_digitRun;
    QByteArray m_what;
};

QString wrap(const QString &text);
QString unwrap(const QString &reply);
// Returns cleaned when it is accepted; throws Rejection otherwise.
QString validate(const QString &original, const QString &cleaned);
// Runs of ASCII digits, commas and full stops skipped inside a run.
QStringList digitRuns(const QString &text);

} // namespace CleanupGuard
