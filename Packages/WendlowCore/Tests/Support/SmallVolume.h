#pragma once

#include <QString>
#include <QTemporaryDir>

// A small file system of the test's own (tmpfs), to fill up for tests of a full disk. It is
// mounted in a mount namespace private to the test process, entered before main while the
// process has one thread (without root, inside a user namespace that maps the user to itself), so
// that it goes with the process however the test ends. Where the system allows neither,
// isMounted() is false and whyNot() says why: such a test skips.
class SmallVolume
{
public:
    explicit SmallVolume(qint64 bytes = 1024 * 1024);
    ~SmallVolume();
    SmallVolume(const SmallVolume &) = delete;
    SmallVolume &operator=(const SmallVolume &) = delete;

    bool isMounted() const { return m_mounted; }
    QString whyNot() const { return m_whyNot; }
    QString path() const { return m_dir.path(); }

    // Takes every free byte with a hidden filler file; true once a write was refused for lack of
    // space.
    bool fill();
    // Gives the filler's space back.
    void release();
    // Mounts it again read-only, as a volume that refuses every change; true when it is so.
    bool makeReadOnly();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_whyNot;
};
