#pragma once

#include "Help/LicenseLayout.h"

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
// in the file manager's order, with the text of the chosen one beside the list. At the sheet's
// first size the view holds `laidOutColumns` characters, so the texts show as their authors
// wrapped them; made narrower, the text is laid out again by LicenseLayout for the columns the
// view holds, the line at the top staying in view. Whenever the list is laid out again (the sheet
// shown or resized), the chosen entry comes to the middle of the list, as far as the list
// scrolls. The folder is read each time the sheet is shown; a text that is not valid UTF-8 shows
// as empty.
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

    // The widest the texts' authors wrap them (an 80-column text with its indent, Debian's
    // copyright files a little wider).
    static constexpr int laidOutColumns = 90;
    // The fewest the view holds at the sheet's smallest size.
    static constexpr int fewestColumns = 48;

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
    // Chooses the entry of a row and brings it to the middle of the list.
    void chooseEntry(int row);
    // The chosen text as its file holds it.
    QString text() const;
    // How many characters of the text's font the view holds on a line, and the lines it shows.
    int columns() const;
    const QList<LicenseLayout::Line> &shownLines() const { return m_shown; }
    // Scrolls the view so that the given line of the chosen text (from 0) is at its top.
    void showSourceLine(int line);

    QListWidget *list() const { return m_list; }
    QPlainTextEdit *textView() const { return m_text; }
    QPushButton *doneButton() const { return m_done; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choose(int row);
    void keepChosenInView();
    // Lays the chosen text out again when the view holds another number of columns.
    void layOut(bool force);
    int topSourceLine() const;

    QString m_folder;
    QList<Entry> m_entries;
    QString m_source;
    QList<LicenseLayout::Line> m_shown;
    int m_shownColumns = 0;
    QListWidget *m_list = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QPushButton *m_done = nullptr;
};
