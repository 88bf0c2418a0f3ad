#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QSettings;

// The one store of user defaults: an INI file under $XDG_CONFIG_HOME/com.pardu.wendlow/
// (inside the demo folder in demo-data mode). Every write emits changed(key).
// Reads are strict: INI values come back as text, so each typed read parses the text and a
// value that is not of the asked type reads as absent.
class Defaults : public QObject
{
    Q_OBJECT

public:
    static Defaults &shared();

    // Points the shared defaults at another file. Used at start-up in demo-data mode and by tests.
    static void useFile(const QString &path);
    static QString defaultFile();

    QString fileName() const;

    bool contains(const QString &key) const;
    std::optional<bool> boolValue(const QString &key) const;
    std::optional<qint64> integer(const QString &key) const;
    std::optional<double> number(const QString &key) const;
    std::optional<QString> string(const QString &key) const;
    std::optional<QDateTime> date(const QString &key) const;
    std::optional<QByteArray> data(const QString &key) const;

    void setBool(const QString &key, bool value);
    void setInteger(const QString &key, qint64 value);
    void setNumber(const QString &key, double value);
    void setString(const QString &key, const QString &value);
    void setDate(const QString &key, const QDateTime &value);
    void setData(const QString &key, const QByteArray &value);
    void remove(const QString &key);

Q_SIGNALS:
    void changed(const QString &key);

private:
    explicit Defaults(const QString &path);
    ~Defaults() override;
    std::optional<QString> raw(const QString &key) const;
    void write(const QString &key, const QString &text);

    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
};
