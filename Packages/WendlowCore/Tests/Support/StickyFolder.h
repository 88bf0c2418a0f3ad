#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <utility>

// A folder anyone may write in and only an entry's owner may rename or delete from (mode 1777,
// as /tmp), with one item at the name a writer is given. The item is what another user of the
// computer could leave there for the writer: a link to an existing file of the writer's, a link
// to a name that does not exist yet in the writer's private folder beside it (so a save panel
// asks nothing), or a link to that folder; or, for contrast, a file of the writer's own. Run as
// root, the links belong to "nobody", as another user's would.
class StickyFolder
{
public:
    enum class Item { ownFile, linkToFile, linkToMissingName, linkToFolder };

    explicit StickyFolder(Item item, const QString &name = QStringLiteral("Wendlow Settings.wendlow.json"));

    // Each item with the name of its test row.
    static QList<std::pair<QString, Item>> rows();

    bool isReady() const { return m_ready; }
    bool isLink() const { return m_item != Item::ownFile; }
    QString name() const { return m_name; }
    QString itemPath() const;
    // The own file's bytes and mode before it is written.
    static QByteArray ownBytes() { return "the file written before\n"; }
    static constexpr int ownMode = 0640;

    // What changed that no writer may change, one line each: any file of the private folder, a
    // file made at its missing name, the link at the name, anything left in the shared folder
    // beside the name. Empty when nothing did.
    QStringList changes() const;

private:
    QString sharedFolder() const;
    QString privateFolder() const;
    QString linkTarget() const;

    QTemporaryDir m_root;
    Item m_item;
    QString m_name;
    bool m_ready = false;
};

Q_DECLARE_METATYPE(StickyFolder::Item)
