#include "RawArguments.h"

namespace {

// Each argument comes as a printf format that gives its bytes (octal escapes for all but letters,
// digits and a few signs); the "_" after it keeps a final line break from being cut off.
const QString script = QStringLiteral(R"(program=$1
shift
for argument do
    shift
    bytes=$(printf "${argument}_")
    set -- "$@" "${bytes%_}"
done
exec "$program" "$@"
)");

bool isPlain(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '.'
           || c == '_';
}

QString escaped(const QByteArray &argument)
{
    QString format;
    for (const char c : argument) {
        if (isPlain(c))
            format += QLatin1Char(c);
        else
            format += QStringLiteral("\\%1").arg(uint(static_cast<unsigned char>(c)), 3, 8, QLatin1Char('0'));
    }
    return format;
}

} // namespace

RawArguments RawArguments::of(const QString &program, const QList<QByteArray> &arguments)
{
    QStringList through{QStringLiteral("-c"), script, QStringLiteral("sh"), program};
    for (const QByteArray &argument : arguments)
        through << escaped(argument);
    return {QStringLiteral("/bin/sh"), through};
}
