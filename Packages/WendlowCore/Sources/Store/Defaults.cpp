/*
 * Keeps typed settings as text in an INI file behind one process-wide object. The typed setters
 * turn a value into text and pass it to write, which stores it, syncs the file and then signals
 * the key. The typed getters take the text from raw and accept just the form they can parse. One
 * mutex guards the QSettings object, also while useFile replaces it.
 */
#include "Defaults.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>

namespace {

// A static inside a function is made on first use, so the path is ready whatever the order in
// which other statics are initialised.
QString &pendingFile()
{
    static QString path;
    return path;
}

// Data is kept as base64 behind a tag, so that it never reads back as an ordinary text.
const QString dataTag = QStringLiteral("base64:");

} // namespace

Defaults::Defaults(const QString &path)
    : m_settings(std::make_unique<QSettings>(path, QSettings::IniFormat))
{
}

Defaults::~Defaults() = default;

Defaults &Defaults::shared()
{
    // The file is chosen on the first call only. The instance is never deleted, so code that runs
    // during exit can still use it.
    static Defaults *instance = new Defaults(pendingFile().isEmpty() ? defaultFile() : pendingFile());
    return *instance;
}

void Defaults::useFile(const QString &path)
{
    // Set before shared() is called: if that call creates the instance, it opens this path at once
    // and never touches the default file. An instance that exists already is switched below.
    pendingFile() = path;
    Defaults &defaults = shared();
    QMutexLocker lock(&defaults.m_mutex);
    if (defaults.m_settings->fileName() != path) {
        // Writes pending changes to the old file before its settings object is replaced.
        defaults.m_settings->sync();
        defaults.m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    }
}

QString Defaults::defaultFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/com.pardu.wendlow/Wendlow.conf");
}

QString Defaults::fileName() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->fileName();
}

std::optional<QString> Defaults::raw(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    const QVariant value = m_settings->value(key);
    // An unquoted comma in a hand-edited INI value makes QSettings return a list: a, b is no
    // QString and so reads as absent.
    if (!value.isValid() || value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

void Defaults::write(const QString &key, const QString &text)
{
    {
        QMutexLocker lock(&m_mutex);
        m_settings->setValue(key, text);
        m_settings->sync();
    }
    // Emitted after the lock is released: a directly connected slot may read the defaults again,
    // and this mutex is not recursive, so it would deadlock.
    Q_EMIT changed(key);
}

bool Defaults::contains(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->contains(key);
}

std::optional<bool> Defaults::boolValue(const QString &key) const
{
    const auto text = raw(key);
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

std::optional<qint64> Defaults::integer(const QString &key) const
{
    const auto text = raw(key);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    // The number parser itself tolerates blanks at the ends; comparing with the trimmed text makes
    // " 12" absent.
    if (!ok || text->trimmed() != *text)
        return std::nullopt;
    return value;
}

std::optional<double> Defaults::number(const QString &key) const
{
    const auto text = raw(key);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double value = text->toDouble(&ok);
    // The parser also accepts "inf" and "nan", which are refused here.
    if (!ok || text->trimmed() != *text || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<QString> Defaults::string(const QString &key) const
{
    auto text = raw(key);
    // Tagged text belongs to data(), so a string that begins with the tag reads as absent here.
    if (text && text->startsWith(dataTag))
        return std::nullopt;
    return text;
}

std::optional<QDateTime> Defaults::date(const QString &key) const
{
    const auto text = raw(key);
    if (!text)
        return std::nullopt;
    const QDateTime value = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!value.isValid())
        return std::nullopt;
    return value;
}

std::optional<QByteArray> Defaults::data(const QString &key) const
{
    const auto text = raw(key);
    if (!text || !text->startsWith(dataTag))
        return std::nullopt;
    // A single invalid character makes the whole value absent instead of giving shortened or
    // damaged bytes.
    auto decoded = QByteArray::fromBase64Encoding(text->mid(dataTag.size()).toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

void Defaults::setBool(const QString &key, bool value)
{
    write(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void Defaults::setInteger(const QString &key, qint64 value)
{
    write(key, QString::number(value));
}

void Defaults::setNumber(const QString &key, double value)
{
    // 17 significant digits are enough for any finite double to read back as exactly the same
    // value.
    write(key, QString::number(value, 'g', 17));
}

void Defaults::setString(const QString &key, const QString &value)
{
    write(key, value);
}

void Defaults::setDate(const QString &key, const QDateTime &value)
{
    // In UTC the text names the same instant whatever time zone it is read in later.
    write(key, value.toUTC().toString(Qt::ISODateWithMs));
}

void Defaults::setData(const QString &key, const QByteArray &value)
{
    // An empty array is stored as the bare tag and reads back as empty, not as absent.
    write(key, dataTag + QString::fromLatin1(value.toBase64()));
}

void Defaults::remove(const QString &key)
{
    {
        QMutexLocker lock(&m_mutex);
        m_settings->remove(key);
        m_settings->sync();
    }
    Q_EMIT changed(key);
}
