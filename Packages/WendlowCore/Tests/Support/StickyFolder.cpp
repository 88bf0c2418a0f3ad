/*
 * Builds a shared and a private folder side by side in a temporary root, places one item at the
 * given name, and later compares the tree with what was set up. The constructor and changes() take
 * their paths from the same helpers, so the checks look where the setup wrote. The constructor
 * returns early on failure and leaves isReady() false, so ask that before using the item.
 */
#include "StickyFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t nobody = 65534;
const QString privateFile = QStringLiteral("profile");
// This file is not created by the setup, so its presence in the private folder shows that a writer
// followed the link.
const QString missingName = QStringLiteral("authorized_keys");
const QByteArray privateBytes = "the writer's own settings\n";

bool writeFile(const QString &path, const QByteArray &bytes, int mode)
{
    QFile file(path);
    // flush() brings a write error to light here, before the destructor closes the file unseen.
    // chmod then sets the exact mode, whatever the umask took away at creation.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush()
        && ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

QByteArray read(const QString &path)
{
    QFile file(path);
    // The marker differs from privateBytes, so a deleted file counts as changed.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList entries(const QString &folder)
{
    // QDir leaves out dot files without Hidden and broken links without System, and the link to
    // the missing name is a broken one. Sorting keeps the comparisons stable.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

StickyFolder::StickyFolder(Item item, const QString &name)
    : m_item(item)
    , m_name(name)
{
    const QByteArray shared = QFile::encodeName(sharedFolder());
    const QByteArray own = QFile::encodeName(privateFolder());
    // The umask cuts the mode given to mkdir, for example 0777 to 0755 under 022, so chmod sets
    // the open mode and the sticky bit afterwards.
    if (!m_root.isValid() || ::mkdir(shared.constData(), 0777) != 0 || ::chmod(shared.constData(), 01777) != 0
        || ::mkdir(own.constData(), 0700) != 0 || !writeFile(privateFolder() + QLatin1Char('/') + privateFile, privateBytes, 0644))
        return;
    const QByteArray path = QFile::encodeName(itemPath());
    if (item == Item::ownFile) {
        m_ready = writeFile(itemPath(), ownBytes(), ownMode);
        return;
    }
    // symlink() does not ask whether its target exists, so the link to the missing name is made
    // like the others.
    if (::symlink(QFile::encodeName(linkTarget()).constData(), path.constData()) != 0)
        return;
    // Another user's link, where the test may make one.
    if (::geteuid() == 0)
        ::lchown(path.constData(), nobody, nobody);
    m_ready = true;
}

QList<std::pair<QString, StickyFolder::Item>> StickyFolder::rows()
{
    return {{QStringLiteral("a link to an existing file"), Item::linkToFile},
            {QStringLiteral("a link to a name not there yet in another folder"), Item::linkToMissingName},
            {QStringLiteral("a link to a folder"), Item::linkToFolder},
            {QStringLiteral("a file of the writer's own is replaced"), Item::ownFile}};
}

QString StickyFolder::itemPath() const
{
    return sharedFolder() + QLatin1Char('/') + m_name;
}

// The checks are independent, so one write can give several lines. If a writer follows the link to
// the missing name, the list of the private folder becomes "authorized_keys, profile" and is
// reported.
QStringList StickyFolder::changes() const
{
    QStringList changes;
    if (read(privateFolder() + QLatin1Char('/') + privateFile) != privateBytes)
        changes << QStringLiteral("the private file changed");
    if (const QStringList inside = entries(privateFolder()); inside != QStringList{privateFile})
        changes << QStringLiteral("the private folder holds: ") + inside.join(QStringLiteral(", "));
    // symLinkTarget() gives an absolute path, so the expected one is made absolute too. It is
    // empty when the name is gone or holds a plain file, which also differs. An own file is
    // exempt, as a writer may replace it.
    if (isLink() && QFile::symLinkTarget(itemPath()) != QFileInfo(linkTarget()).absoluteFilePath())
        changes << QStringLiteral("the link at the name is gone or changed");
    if (const QStringList beside = entries(sharedFolder()); beside != QStringList{m_name})
        changes << QStringLiteral("the shared folder holds: ") + beside.join(QStringLiteral(", "));
    return changes;
}

QString StickyFolder::sharedFolder() const
{
    return m_root.path() + QStringLiteral("/shared");
}

QString StickyFolder::privateFolder() const
{
    return m_root.path() + QStringLiteral("/home");
}

QString StickyFolder::linkTarget() const
{
    switch (m_item) {
    case Item::linkToFile:
        return privateFolder() + QLatin1Char('/') + privateFile;
    case Item::linkToMissingName:
        return privateFolder() + QLatin1Char('/') + missingName;
    case Item::linkToFolder:
    case Item::ownFile:
        break;
    }
    return privateFolder();
}
