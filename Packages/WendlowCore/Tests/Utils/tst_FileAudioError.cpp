// Which name is said to have lost its bytes: only one whose folder holds a name of other bytes
// that reads as it does once they have become U+FFFD, never one that simply is not there, even
// when U+FFFD is part of its real name.
#include "TestEnvironment.h"
#include "Utils/FileAudioError.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray lost = "\xEF\xBF\xBD"; // U+FFFD in UTF-8, what a byte that is not UTF-8 becomes

} // namespace

class TestFileAudioError : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nothingAt_data()
    {
        QTest::addColumn<QByteArray>("made");   // made in the folder: a file, or a folder when it ends in "/"
        QTest::addColumn<QByteArray>("looked"); // the path looked at, in the folder
        QTest::addColumn<int>("error");
        QTest::newRow("a name that is not there")
            << QByteArray() << QByteArray("gone.wav") << int(FileAudioError::missing);
        QTest::newRow("a name that lost its bytes") << QByteArray("bad\xff.wav") << "bad" + lost + ".wav"
                                                    << int(FileAudioError::unreadableName);
        QTest::newRow("two bytes lost") << QByteArray("b\xfe\xff" "d.wav") << "b" + lost + lost + "d.wav"
                                        << int(FileAudioError::unreadableName);
        QTest::newRow("U+FFFD in a real name that is gone") << QByteArray() << "real" + lost + ".wav"
                                                            << int(FileAudioError::missing);
        QTest::newRow("U+FFFD in a real name, beside another's lost bytes")
            << QByteArray("other\xff.wav") << "real" + lost + ".wav" << int(FileAudioError::missing);
        QTest::newRow("a folder that lost its bytes") << QByteArray("f\xff/") << "f" + lost + "/talk.wav"
                                                      << int(FileAudioError::unreadableName);
        QTest::newRow("lost bytes under a folder that is gone")
            << QByteArray("bad\xff.wav") << "gone/bad" + lost + ".wav" << int(FileAudioError::missing);
    }

    void nothingAt()
    {
        QFETCH(QByteArray, made);
        QFETCH(QByteArray, looked);
        QFETCH(int, error);
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path()) + '/';
        const QByteArray path = folder + made;
        // QTemporaryDir removes only what it can name.
        const auto removed = qScopeGuard([&] {
            if (made.endsWith('/'))
                ::rmdir(path.constData());
            else if (!made.isEmpty())
                ::unlink(path.constData());
        });
        if (made.endsWith('/'))
            QCOMPARE(::mkdir(path.constData(), 0700), 0);
        else if (!made.isEmpty())
            QVERIFY(::close(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)) == 0);
        QCOMPARE(int(FileAudioError::nothingAt(folder + looked).value), error);
    }
};

WENDLOW_TEST_MAIN(TestFileAudioError)
#include "tst_FileAudioError.moc"
