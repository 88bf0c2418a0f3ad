// Every surface that names a speech model's size names what is downloaded here: the sizes of
// the model's pinned files added up.
#include "Settings/SpeechModelRow.h"
#include "Settings/SpeechModelSection.h"
#include "Setup/SpeechModelStepModel.h"
#include "SpeechKit/SpeechModel.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QTest>

namespace {

// "about 670 MB" from the model's files, as a user reads it.
QString pinnedSize(SpeechModel model)
{
    // Worked out from the manifest at run time, so a changed set of pinned files moves the
    // expected size with it and no number has to be edited here.
    return SpeechModel::megabytes(model.manifest().totalBytes());
}

} // namespace

// Each data row pairs the text of one surface with the piece that has to be in it, and the test
// function runs once per row. The texts come from static functions, so no window or download is
// needed.
class TestSpeechModelSizes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everySurfaceNamesThePinnedSize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("size");
        const SpeechModel v3 = SpeechModel::parakeetV3;
        const SpeechModel v2 = SpeechModel::parakeetV2;
        const auto about = [](SpeechModel model) { return u"about "_qs + pinnedSize(model); };
        QTest::newRow("setup: the step's subtitle") << SpeechModelStepModel::subtitle() << about(v3);
        QTest::newRow("setup: the model's detail") << SpeechModelStepModel::modelDetail() << about(v3);
        // Settings starts a sentence with the size, so the row expects a capital "About" and a
        // closing full stop; the search is case-sensitive.
        QTest::newRow("Settings: Parakeet V3's explanation") << SpeechModelRow::explanation(v3)
                                                             << u"About "_qs + pinnedSize(v3) + u"."_qs;
        QTest::newRow("Settings: Parakeet V2's explanation") << SpeechModelRow::explanation(v2)
                                                             << u"About "_qs + pinnedSize(v2) + u"."_qs;
        QTest::newRow("Settings: Remove's tooltip, V2") << SpeechModelRow::removeToolTip(v2) << about(v2);
        QTest::newRow("Settings: the removal's question, V2") << SpeechModelSection::removeMessage(v2)
                                                              << u"frees "_qs + about(v2);
    }

    void everySurfaceNamesThePinnedSize()
    {
        QFETCH(QString, text);
        QFETCH(QString, size);
        // The words around the size may change freely. Both strings go to one arg() call, which
        // fills the places in a single pass, so a percent sign in either is not taken for a place.
        QVERIFY2(text.contains(size), qPrintable(QStringLiteral("\"%1\" is not in \"%2\"").arg(size, text)));
    }
};

WENDLOW_TEST_MAIN_WITH(TestSpeechModelSizes, QApplication)
#include "tst_SpeechModelSizes.moc"
