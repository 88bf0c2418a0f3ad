#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <optional>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// The sheet of every part Wendlow is built with and its licence: the ".txt" files of the
// licences folder ("Qt-LICENSE.txt" is listed as "Qt", "Foo-NOTICE.txt" as "Foo (notice)"),
// in the file manager's order, with the text of the chosen one beside the list, wrapped at the
// view's width. The folder is read each time the sheet is shown; a text that is not valid UTF-8
// shows as empty.
class LicensesSheet : public QDialog
{
    Q_OBJECT

public:
    struct Entry
    {
        QString id;
        QString name;
        QString path;

        bool operator==(const Entry &) const = default;
    };

    // The licence texts compiled into the program.
    static inline const QString bundledFolder = QStringLiteral(":/Licenses");

    explicit LicensesSheet(const QString &folder = bundledFolder, QWidget *parent = nullptr);

    // The entries of a folder in the order the sheet lists them.
    static QList<Entry> entriesIn(const QString &folder);
    static QString displayName(const QString &id);
    // The whole file as UTF-8, or empty when it cannot be read or is not valid UTF-8.
    static QString textOf(const QString &path);
    static QString explanation();

    // Reads the folder again and chooses the first entry.
    void load();

    const QList<Entry> &entries() const { return m_entries; }
    std::optional<Entry> chosen() const;
    QString text() const;

    QListWidget *list() const { return m_list; }
    QPlainTextEdit *textView() const { return m_text; }
    QPushButton *doneButton() const { return m_done; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void choose(int row);

    QString m_folder;
    QList<Entry> m_entries;
    QListWidget *m_list = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QPushButton *m_done = nullptr;
};
