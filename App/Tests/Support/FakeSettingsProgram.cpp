/*
 * Links a script under the wanted program name into a temporary folder and points PATH and a
 * record variable at that folder until the destructor restores them. Both variables belong to the
 * whole process, so objects that overlap must be destroyed in reverse order of creation.
 */
#include "FakeSettingsProgram.h"

#include <QFile>

namespace {

constexpr char recordVariable[] = "WENDLOW_FAKE_SETTINGS_RECORD";

// qgetenv gives a null array for a variable that is not set.
void restore(const char *name, const QByteArray &value)
{
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

} // namespace

FakeSettingsProgram::FakeSettingsProgram(const QString &name, Path path)
    : m_name(name), m_path(qgetenv("PATH")), m_record(qgetenv(recordVariable))
{
    const QString script = QStringLiteral(WENDLOW_SOURCE_DIR "/App/Tests/Support/fake-settings-program");
    m_ready = m_folder.isValid() && QFile::link(script, program());
    const QByteArray folder = QFile::encodeName(m_folder.path());
    // An empty PATH gets the folder alone, since a trailing colon would add an empty entry, which
    // a search reads as the current directory.
    qputenv("PATH", path == Path::alone || m_path.isEmpty() ? folder : folder + ':' + m_path);
    qputenv(recordVariable, QFile::encodeName(m_folder.filePath(QStringLiteral("started"))));
}

FakeSettingsProgram::~FakeSettingsProgram()
{
    restore("PATH", m_path);
    restore(recordVariable, m_record);
}

QString FakeSettingsProgram::program() const
{
    return m_folder.filePath(m_name);
}

std::optional<QStringList> FakeSettingsProgram::lastStart() const
{
    QFile record(m_folder.filePath(QStringLiteral("started")));
    // The file appears only once the program has run, so failing to open it counts as never
    // started.
    if (!record.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromLocal8Bit(record.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
