// Where the file panels start: the rule as a table, then Qt's own dialogs opened through the
// panels the pages and the Settings page ask for, in a program whose working folder is elsewhere.
#include "Store/Defaults.h"
#include "Surfaces/FilePanel.h"
#include "Surfaces/PanelFolders.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs `open` while a poll answers the first file dialog that shows: with the path typed into
// its name field, as a user types it, or cancelled when the path is empty. The folder the
// dialog showed when it opened.
QString folderShown(const std::function<void()> &open, const QString &path = {})
{
    QString shown;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        shown = dialog->directory().absolutePath();
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (path.isEmpty() || !name) {
            dialog->reject();
            return;
        }
        // Set, not typed: typing opens the completer's popup, which takes the Return.
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
    });
    poll.start();
    open();
    return shown;
}

} // namespace

class TestPanelFolders : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_documents;

    QString folder(const QString &name) const
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    static QList<QUrl> panel(FilePanel::Request::Kind kind, PanelFolders::Panel folder, const QString &name = {})
    {
        FilePanel::Request request;
        request.kind = kind;
        request.panel = folder;
        request.title = QStringLiteral("Panel");
        request.proposedName = name;
        return FilePanel::run(nullptr, request);
    }

    static QList<QUrl> addFiles() { return panel(FilePanel::Request::Kind::openFiles, PanelFolders::Panel::addFiles); }

    static QList<QUrl> saveText()
    {
        return panel(FilePanel::Request::Kind::saveFile, PanelFolders::Panel::saveText, QStringLiteral("Interview.txt"));
    }

    static QList<QUrl> saveInFolder()
    {
        return panel(FilePanel::Request::Kind::openFolder, PanelFolders::Panel::saveText);
    }

    static std::optional<QString> settingsPanel(bool saving)
    {
        const QList<QUrl> chosen =
            saving ? panel(FilePanel::Request::Kind::saveFile, PanelFolders::Panel::exportSettings,
                           QStringLiteral("Wendlow Settings.wendlow.json"))
                   : panel(FilePanel::Request::Kind::openFile, PanelFolders::Panel::importSettings);
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen.first().toLocalFile();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QVERIFY(m_documents.startsWith(QDir::homePath() + QLatin1Char('/')));
        // The program runs from a folder of its own, as from a clone.
        QVERIFY(QDir::setCurrent(folder(QStringLiteral("clone"))));
    }

    void init()
    {
        for (const QString &key : {PanelFolders::addFilesKey, PanelFolders::saveTextKey, PanelFolders::exportSettingsKey,
                                   PanelFolders::importSettingsKey})
            Defaults::shared().remove(key);
        QDir().mkpath(m_documents);
        FilePanel::clearNextAnswer();
    }

    void cleanup()
    {
        FilePanel::clearNextAnswer();
    }

    // Names of folders in the test's own folder; "relative" is a relative path of a folder that
    // exists in the working folder.
    void startFolder_data()
    {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("documents");
        QTest::addColumn<QString>("start");
        QTest::newRow("the folder last used") << "last" << "Documents" << "last";
        QTest::newRow("nothing remembered: Documents") << "" << "Documents" << "Documents";
        QTest::newRow("the folder last used is gone: Documents") << "gone" << "Documents" << "Documents";
        QTest::newRow("a file where the folder was: Documents") << "a file" << "Documents" << "Documents";
        QTest::newRow("a relative path is no place: Documents") << "relative" << "Documents" << "Documents";
        QTest::newRow("no Documents: the home folder") << "" << "gone" << "home";
        QTest::newRow("neither is there: the home folder") << "gone" << "gone" << "home";
    }

    void startFolder()
    {
        QFETCH(QString, remembered);
        QFETCH(QString, documents);
        QFETCH(QString, start);
        const auto place = [&](const QString &name) {
            if (name.isEmpty())
                return QString();
            if (name == "gone")
                return m_dir.filePath(QStringLiteral("gone"));
            if (name == "relative") {
                QDir().mkpath(QStringLiteral("Recordings"));
                return QStringLiteral("Recordings");
            }
            if (name == "a file") {
                QFile file(m_dir.filePath(name));
                file.open(QIODevice::WriteOnly);
                return file.fileName();
            }
            if (name == "home")
                return m_dir.filePath(QStringLiteral("home"));
            return folder(name);
        };
        const QString home = place(QStringLiteral("home"));
        QCOMPARE(PanelFolders::startFolder(place(remembered), place(documents), home), place(start));
    }

    // A preset answer stands in for one panel: the next one opens again.
    void aPresetAnswerAnswersOnePanel()
    {
        const QString notes = folder(QStringLiteral("Notes"));
        FilePanel::setNextAnswer({QUrl::fromLocalFile(notes + QStringLiteral("/a.txt"))});
        QCOMPARE(saveText(), QList<QUrl>{QUrl::fromLocalFile(notes + QStringLiteral("/a.txt"))});
        QCOMPARE(FilePanel::lastRequest()->proposedName, QStringLiteral("Interview.txt"));
        QList<QUrl> second{QUrl(QStringLiteral("file:///unanswered"))};
        QCOMPARE(folderShown([&] { second = saveText(); }), notes);
        QVERIFY(second.isEmpty());
        FilePanel::setNextAnswer({});
        QVERIFY(addFiles().isEmpty());
        QCOMPARE(PanelFolders::remembered(PanelFolders::Panel::addFiles), std::nullopt);
    }

    // Add Files starts in Documents, then where files were last added; saving a text keeps a
    // place of its own, shared by the panels that save texts.
    void thePagesPanelsStartWhereTheyWereLastUsed()
    {
        QCOMPARE(folderShown(addFiles), m_documents);
        const QString interviews = folder(QStringLiteral("Interviews"));
        QFile talk(interviews + QStringLiteral("/talk.wav"));
        QVERIFY(talk.open(QIODevice::WriteOnly));
        talk.close();
        QList<QUrl> chosen;
        QCOMPARE(folderShown([&] { chosen = addFiles(); }, talk.fileName()), m_documents);
        QCOMPARE(chosen, QList<QUrl>{QUrl::fromLocalFile(talk.fileName())});
        QCOMPARE(folderShown(addFiles), interviews);
        // A cancelled panel changes nothing.
        QCOMPARE(folderShown(addFiles), interviews);

        QCOMPARE(folderShown(saveText), m_documents);
        const QString notes = folder(QStringLiteral("Notes"));
        FilePanel::setNextAnswer({QUrl::fromLocalFile(notes + QStringLiteral("/Interview.txt"))});
        saveText();
        QCOMPARE(folderShown(saveText), notes);
        QCOMPARE(folderShown(saveInFolder), notes);
        const QString texts = folder(QStringLiteral("Texts"));
        FilePanel::setNextAnswer({QUrl::fromLocalFile(texts)});
        saveInFolder();
        QCOMPARE(folderShown(saveInFolder), texts);
        QCOMPARE(folderShown(saveText), texts);
        QCOMPARE(folderShown(addFiles), interviews);

        // A folder that has gone since: Documents again.
        QVERIFY(QDir(texts).removeRecursively());
        QCOMPARE(folderShown(saveText), m_documents);
    }

    // Export starts in Documents, then where it last saved; import starts where the last
    // export saved, or where the last import came from when that was later.
    void importStartsWhereTheLastExportSaved()
    {
        QCOMPARE(folderShown([] { settingsPanel(true); }), m_documents);
        QCOMPARE(folderShown([] { settingsPanel(false); }), m_documents);

        const QString moved = folder(QStringLiteral("To move"));
        std::optional<QString> saved;
        QCOMPARE(folderShown([&] { saved = settingsPanel(true); }, moved + QStringLiteral("/Wendlow Settings.wendlow.json")),
                 m_documents);
        QCOMPARE(saved, std::optional<QString>(moved + QStringLiteral("/Wendlow Settings.wendlow.json")));
        QCOMPARE(folderShown([] { settingsPanel(false); }), moved);
        QCOMPARE(folderShown([] { settingsPanel(true); }), moved);

        const QString stick = folder(QStringLiteral("Stick"));
        FilePanel::setNextAnswer({QUrl::fromLocalFile(stick + "/in.json")});
        settingsPanel(false);
        QCOMPARE(folderShown([] { settingsPanel(false); }), stick);
        QCOMPARE(folderShown([] { settingsPanel(true); }), moved);
    }
};

WENDLOW_TEST_MAIN_WITH(TestPanelFolders, QApplication)
#include "tst_PanelFolders.moc"
