#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A folder held by its descriptor, so that what is done in it stays in that very folder
// whatever becomes of its path meanwhile. Its entries are reached by name, never through a link.
class OpenFolder
{
public:
    enum class Link { refused, followed };

    // Not open when nothing is there, or anything but a folder. A link at the path is followed
    // only when asked to.
    explicit OpenFolder(const QString &path, Link link = Link::refused);
    // The folder of that name inside the other one, never through a link.
    OpenFolder(const OpenFolder &parent, const QString &name);
    OpenFolder() = default;
    ~OpenFolder();
    OpenFolder(OpenFolder &&other) noexcept;
    OpenFolder &operator=(OpenFolder &&other) noexcept;
    OpenFolder(const OpenFolder &) = delete;
    OpenFolder &operator=(const OpenFolder &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }

    // The names of its entries, without "." and "..".
    QStringList names() const;
    // Removes the entry when it is a regular file, one last changed no later than the time when a
    // time is given; a link, a folder or anything else of the name is left alone.
    bool removeFile(const QString &name, std::optional<qint64> changedBy = std::nullopt) const;
    // Removes the entry when it is the other open folder itself, and empty.
    bool removeFolder(const QString &name, const OpenFolder &folder) const;
    // Takes the exclusive lock of the folder without waiting: 0, or EWOULDBLOCK while another
    // descriptor of it (another process) holds a lock, or the errno of a file system without
    // such locks. The lock goes with the descriptor, also when its process dies.
    int lock() const;

private:
    int m_fd = -1;
};
