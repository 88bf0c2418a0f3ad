// The shipped help guide against the program: its sizes and free-space figures, the setup steps
// in the window's order, and the places it names for the model library address and for model
// files copied by hand, each taken from the constant the program itself uses.
#include "CleanupKit/CleanupModelFiles.h"
#include "Help/HelpPageModel.h"
#include "Setup/MicrophoneStep.h"
#include "Setup/PermissionsStep.h"
#include "Setup/SpeechModelStepModel.h"
#include "SpeechKit/DownloadProblem.h"
#include "SpeechKit/ModelLibrary.h"
#include "SpeechKit/SpeechModel.h"
#include "Store/Defaults.h"
#include "TestEnvironment.h"
#include "TextKit/SetupPlan.h"

#include <QApplication>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace {

// Bytes as the guide writes them: "1 GB", "3.5 GB".
QString gigabytes(qint64 bytes)
{
    // Decimal gigabytes, not powers of 1024. The default number format drops trailing zeros:
    // 3500000000 gives "3.5 GB" and 1000000000 gives "1 GB".
    return QString::number(double(bytes) / 1e9) + QStringLiteral(" GB");
}

// A path below the data or configuration home as the guide writes it, from the home's default.
QString underHome(const QString &path, QStandardPaths::StandardLocation location, const QString &shown)
{
    const QString home = QStandardPaths::writableLocation(location);
    // The slash keeps a sibling such as "~/.local/shared" from passing as a folder below
    // "~/.local/share". The rest is taken from that slash on, so it joins the shown home directly.
    // A path outside the home gives an empty string.
    return path.startsWith(home + QLatin1Char('/')) ? shown + path.mid(home.size()) : QString();
}

QString dataPath(const QString &path)
{
    return underHome(path, QStandardPaths::GenericDataLocation, QStringLiteral("~/.local/share"));
}

QString sectionText(const QString &id)
{
    for (const HelpSection &section : HelpPageModel::shared().sections())
        if (section.id == id)
            return section.text;
    // An unknown id gives an empty text, which the tests report as a failure.
    return {};
}

QString stepTitle(SetupPlan::Step step)
{
    // The titles come from the steps themselves, so renaming one in the program makes the guide
    // fail until it follows.
    switch (step) {
    case SetupPlan::Step::permissions:
        return PermissionsStep::title();
    case SetupPlan::Step::microphone:
        return MicrophoneStep::title();
    case SetupPlan::Step::speechModel:
        return SpeechModelStepModel::title();
    }
    return {};
}

} // namespace

class TestHelpGuide : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theGuideSaysWhatTheProgramDoes_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("phrase");
        const auto row = [](const QString &name, const char *section, const QString &phrase) {
            // The name goes through "%s" because addRow reads its first argument as a printf
            // format.
            QTest::addRow("%s", qPrintable(name)) << QString::fromLatin1(section) << phrase;
        };
        const QString speechSpace = gigabytes(DownloadProblem::speechModelSpace);
        const QString cleanupSpace = gigabytes(DownloadProblem::cleanupSpace);
        const QString cleanupSize = QString::fromLatin1(CleanupModelFiles::sizeDescription);
        row(u"what you need: the speech model's free space"_qs, "getting-started",
            QStringLiteral("About %1 of free space to download the speech model").arg(speechSpace));
        row(u"what you need: the speech model's size"_qs, "getting-started",
            QStringLiteral("which then keeps about %1").arg(SpeechModel(SpeechModel::parakeetV3).sizeDescription()));
        row(u"what you need: AI cleanup's free space and size"_qs, "getting-started",
            QStringLiteral("needs about %1 free to download and keeps %2").arg(cleanupSpace, cleanupSize));
        // One row per model, so a model added to the program needs its size in the guide as well.
        for (const SpeechModel model : SpeechModel::allCases())
            row(model.displayName() + u": its size"_qs, "speech-recognition",
                QStringLiteral("It takes about %1").arg(model.sizeDescription()));
        row(u"AI cleanup: size and free space"_qs, "ai-cleanup-optional-free",
            QStringLiteral("The model is a %1 download that needs about %2 of free space").arg(cleanupSize, cleanupSpace));
        // Takes the figure out of the program's own message: "at least 16 GB of memory" in it
        // would make the expected phrase "needs at least 16 GB of memory".
        const QString memory = QRegularExpression(QStringLiteral("at least \\d+ GB of memory"))
                                   .match(QString::fromUtf8(CleanupModelFiles::notEnoughMemory)).captured(0);
        // No match leaves an empty string. The check then fails and leaves the function, instead
        // of adding a row that looks for a bare "needs ".
        QVERIFY(!memory.isEmpty());
        row(u"AI cleanup: memory"_qs, "ai-cleanup-optional-free", QStringLiteral("needs ") + memory);
        row(u"troubleshooting: the download's free space"_qs, "troubleshooting",
            QStringLiteral("about %1 of free space while it runs").arg(speechSpace));

        // Offline and behind firewalls: where the address is set, the proxy, the model folders.
        row(u"the model library's own address"_qs, "troubleshooting", QString::fromLatin1(ModelLibrary::defaultBaseAddress));
        row(u"the setting of the address"_qs, "troubleshooting",
            QString::fromLatin1(ModelLibrary::baseAddressKey) + QStringLiteral("=https://"));
        row(u"the settings file"_qs, "troubleshooting",
            underHome(Defaults::defaultFile(), QStandardPaths::GenericConfigLocation, QStringLiteral("~/.config")));
        row(u"the proxy variable"_qs, "troubleshooting", u"https_proxy"_qs);
        row(u"the address of a file"_qs, "troubleshooting", u"/resolve/"_qs);
        // Holds the guide to what someone copying files by hand needs: folder, repository,
        // revision and file names. The names are joined in the manifest's order, so the guide has
        // to list them in that order, separated by a comma and a space.
        const auto modelRows = [&](const QString &name, const QString &folder, const ModelManifest &manifest) {
            row(name + u": folder"_qs, "troubleshooting", dataPath(folder) + QLatin1Char('/'));
            row(name + u": repository"_qs, "troubleshooting", u"repository "_qs + manifest.repository);
            row(name + u": revision"_qs, "troubleshooting", u"revision "_qs + manifest.revision);
            QStringList files;
            for (const ModelFile &file : manifest.files)
                files << file.name;
            row(name + u": files"_qs, "troubleshooting", files.join(u", "_qs));
        };
        for (const SpeechModel model : SpeechModel::allCases())
            modelRows(model.displayName(), model.directory(), model.manifest());
        const CleanupModelFiles cleanup;
        modelRows(u"AI cleanup"_qs, cleanup.folder(), cleanup.files());
    }

    void theGuideSaysWhatTheProgramDoes()
    {
        QFETCH(QString, section);
        QFETCH(QString, phrase);
        // Checked first, so that a guide that did not load is not reported as a missing section or
        // phrase.
        QVERIFY(HelpPageModel::shared().isLoaded());
        const QString text = sectionText(section);
        QVERIFY2(!text.isEmpty(), qPrintable(section));
        // Every text contains the empty string, so without this check a value that could not be
        // worded would pass.
        QVERIFY2(!phrase.isEmpty(), "the program's value could not be worded");
        QVERIFY2(text.contains(phrase), qPrintable(QStringLiteral("\"%1\" is not in %2").arg(phrase, section)));
    }

    // "Getting started" names the first run's steps as the setup window shows them, in its order.
    void gettingStartedNamesTheSetupStepsInOrder()
    {
        const QList<SetupPlan::Step> steps = SetupPlan::make(false, false).steps();
        const QStringList counts{u"one"_qs, u"two"_qs, u"three"_qs, u"four"_qs};
        // Keeps the index below within the list: three steps read counts.at(2) and look for "three
        // steps: ". A fifth step needs another word here.
        QVERIFY(steps.size() <= counts.size());
        const QString text = sectionText(u"getting-started"_qs);
        QVERIFY(text.contains(QStringLiteral("%1 steps: ").arg(counts.at(steps.size() - 1))));
        // The search starts at the list itself, so a title mentioned earlier in the section does
        // not count.
        qsizetype at = text.indexOf(u"steps: "_qs);
        for (const SetupPlan::Step step : steps) {
            const qsizetype found = text.indexOf(stepTitle(step), at);
            // A missing title gives -1, and so does one that stands only before the previous
            // title, as the search starts there. An empty title would be found at the start
            // position itself, which the strict comparison also rejects.
            QVERIFY2(found > at, qPrintable(stepTitle(step)));
            at = found;
        }
    }
};

WENDLOW_TEST_MAIN_WITH(TestHelpGuide, QApplication)
#include "tst_HelpGuide.moc"
