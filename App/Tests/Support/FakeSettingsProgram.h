#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

// A desktop settings program for one test: fake-settings-program under the name of a real one
// (gnome-control-center, systemsettings, ...), in a folder of its own put on PATH for this
// process while the object lives, the programs it starts included. Each start records the
// arguments, which the test reads back.
class FakeSettingsProgram
{
public:
    // first: the folder goes before the rest of PATH, so that the fake stands in for a real
    // program of that name. alone: the folder is all of PATH, so that no other settings program
    // of the machine is found before it (for tests that start nothing else by name).
    enum class Path { first, alone };

    explicit FakeSettingsProgram(const QString &name, Path path = Path::first);
    ~FakeSettingsProgram();

    FakeSettingsProgram(const FakeSettingsProgram &) = delete;
    FakeSettingsProgram &operator=(const FakeSettingsProgram &) = delete;

    bool isReady() const { return m_ready; }
    // Where the fake is, as a search of PATH finds it.
    QString program() const;
    // The name it was last started under and its arguments, or none while it was never started.
    std::optional<QStringList> lastStart() const;

private:
    QTemporaryDir m_folder;
    QString m_name;
    QByteArray m_path;
    QByteArray m_record;
    bool m_ready = false;
};
