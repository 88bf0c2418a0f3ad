#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

// Permission bits as the tests read and set them.
namespace FileModes {

// The process's file-creation mask for the life of the object; programs started meanwhile
// inherit it.
class Umask
{
public:
    explicit Umask(mode_t mask);
    ~Umask();
    Umask(const Umask &) = delete;
    Umask &operator=(const Umask &) = delete;

private:
    mode_t m_saved;
};

// The permission bits of the entry itself (a link is not followed) in octal, "644";
// "missing" when there is none.
QString of(const QString &path);
// "path: 644, expected 600" for each path whose bits are others than the expected ones.
QStringList wrong(const QStringList &paths, const QString &expected);

} // namespace FileModes
