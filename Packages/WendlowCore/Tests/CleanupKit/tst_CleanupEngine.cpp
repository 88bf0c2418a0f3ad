/*
 * Tests how CleanupEngine builds its requests, treats replies and handles its model. Scripted
 * containers give known replies, so the guard's decisions can be checked exactly, while the tiny
 * model runs the same path through the real runtime. A Gate around the loader holds a load at a
 * known point, which lets the tests place an unload or a second request in the middle of it. Calls
 * return futures that may carry exceptions, and outcomeOf turns both results and exceptions into
 * values that can be compared.
 */
#include "CleanupFixtures.h"
#include "CleanupKit/CleanupEngine.h"
#include "CleanupKit/CleanupError.h"
#include "LanguageModel/LanguageModelError.h"
#include "TestEnvironment.h"
#include "TextKit/CleanupGuard.h"
#include "TextKit/CleanupPrompt.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

namespace {

// A model that answers every request with one fixed reply.
class ScriptedContainer final : public CleanupContainer
{
public:
    explicit ScriptedContainer(QString reply) : m_reply(std::move(reply)) {}
    QString respond(const ChatRequest &request) override
    {
        last = request;
        return m_reply;
    }
    // The latest request. Tests read it after the future has finished, when respond is no longer
    // writing it.
    ChatRequest last;

private:
    QString m_reply;
};

// Wraps a loader: counts the loads and, while closed, holds each load until the test opens it.
struct Gate
{
    // Released by a load that has reached the closed gate, so acquiring it proves the load is
    // under way.
    QSemaphore entered;
    // One release lets exactly one held load go on.
    QSemaphore open;
    std::atomic_int loads = 0;
    bool closed = false;

    // The returned loader points back to this gate, so the gate must outlive the engine. The tests
    // declare it first for that reason.
    CleanupContainer::Loader wrap(CleanupContainer::Loader inner)
    {
        return [this, inner](const QString &folder) {
            // Counted on entry, so held loads and loads that fail are included.
            ++loads;
            if (closed) {
                entered.release();
                open.acquire();
            }
            return inner(folder);
        };
    }
};

enum class Outcome { value, rejection, notReady, runtimeError, otherError };

// Blocks the calling thread until the future ends, without running its event loop. An exception
// stored in the future is rethrown by the wait and sorted by type. The value is written only on
// success and the rejection only on a rejection, so otherwise the caller's variables keep what
// they held.
template<typename T>
Outcome outcomeOf(QFuture<T> future, QString *value = nullptr, CleanupGuard::Rejection *rejection = nullptr)
{
    try {
        if constexpr (std::is_void_v<T>) {
            // A void future has no result to fetch; waiting is enough to rethrow its exception.
            future.waitForFinished();
        } else {
            const T result = future.result();
            if (value)
                *value = result;
        }
        return Outcome::value;
    } catch (const CleanupGuard::Rejection &r) {
        if (rejection)
            *rejection = r;
        return Outcome::rejection;
    } catch (const CleanupError &) {
        return Outcome::notReady;
    } catch (const LanguageModelError &) {
        return Outcome::runtimeError;
    } catch (...) {
        return Outcome::otherError;
    }
}

} // namespace

class tst_CleanupEngine : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // Only named here, not created. Tests with a scripted container leave it that way, and
        // those with the tiny model install into it.
        m_folder = m_dir->path() + QStringLiteral("/Models/tiny");
    }

    void tokenLimitFollowsTheWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("words");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("white space only") << QStringLiteral(" \t\n \u2003") << 0;
        QTest::newRow("ten words") << QStringLiteral("so um we meet at noon on the tenth okay") << 10;
        QTest::newRow("line breaks and no-break spaces") << QStringLiteral("one\ntwo\u00a0three\r\n four ") << 4;
        // The waving hand is two code points, the emoji and its skin tone, and still counts as a
        // single word between spaces.
        QTest::newRow("emoji and accents") << QStringLiteral("café 👋🏽 naïve") << 3;
    }

    void tokenLimitFollowsTheWords()
    {
        QFETCH(QString, text);
        QFETCH(int, words);
        QCOMPARE(CleanupEngine::wordCount(text), words);
        // Ten words allow 3 × 10 + 64 = 94 tokens. Empty text still gets 64, so the limit does not
        // drop to zero.
        QCOMPARE(CleanupEngine::settings(text).maxTokens, 3 * words + 64);
    }

    void requestHoldsTheInstructionExamplesAndWrappedDictation()
    {
        const ChatRequest plain = CleanupEngine::request(QStringLiteral("hello there"), {});
        QCOMPARE(plain.systemInstruction, CleanupPrompt::instructions({}));
        // Pins the length of the instruction without names, so an accidental edit of the prompt
        // text is noticed.
        QCOMPARE(plain.systemInstruction.size(), 832);
        QCOMPARE(plain.examples.size(), 12);
        for (int i = 0; i < 12; ++i) {
            // Each example gives two messages in a row, the wrapped dictation and then the cleaned
            // text. Messages 4 and 5 both come from example 2, and 12 messages make six examples.
            const CleanupPrompt::Example &example = CleanupPrompt::examples().at(i / 2);
            QCOMPARE(plain.examples.at(i).role, i % 2 ? ChatMessage::Role::Assistant : ChatMessage::Role::User);
            QCOMPARE(plain.examples.at(i).content, i % 2 ? example.cleaned : CleanupGuard::wrap(example.dictation));
        }
        QCOMPARE(plain.userMessage, CleanupGuard::wrap(QStringLiteral("hello there")));
        // Two words: 3 × 2 + 64.
        QCOMPARE(plain.settings.maxTokens, 70);
        // Decoding checks the dictation's own tokens as proposals, several per pass.
        QCOMPARE(plain.replyDraft, QStringLiteral("hello there"));
        QVERIFY(plain.settings.draftTokens > 1);
        const ChatRequest named = CleanupEngine::request(QStringLiteral("hello there"), {QStringLiteral("Wendlow")});
        QCOMPARE(named.systemInstruction, CleanupPrompt::instructions({QStringLiteral("Wendlow")}));
        QVERIFY(named.systemInstruction.size() > 832);
    }

    void cleanUnwrapsAndValidatesTheReply_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("expected");
        QTest::newRow("wrapped reply") << "so we meet at 5 pm" << "<dictation>\nSo we meet at 5 pm.\n</dictation>"
                                       << int(Outcome::value) << "So we meet at 5 pm.";
        QTest::newRow("bare reply") << "so we meet at 5 pm" << "So we meet at 5 pm." << int(Outcome::value)
                                    << "So we meet at 5 pm.";
        // The reply lost the 5, so the expected column holds the missing number instead of a
        // cleaned text.
        QTest::newRow("dropped number") << "so we meet at 5 pm" << "<dictation>So we meet later.</dictation>"
                                        << int(Outcome::rejection) << "5";
    }

    void cleanUnwrapsAndValidatesTheReply()
    {
        QFETCH(QString, text);
        QFETCH(QString, reply);
        QFETCH(int, outcome);
        QFETCH(QString, expected);
        auto container = std::make_shared<ScriptedContainer>(reply);
        CleanupEngine engine(m_folder, [container](const QString &) { return container; });
        QString value;
        // Starts as a different rejection, so the comparison below passes only if clean really
        // delivered the droppedNumber one.
        CleanupGuard::Rejection rejection = CleanupGuard::Rejection::changedTooMuch();
        QCOMPARE(int(outcomeOf(engine.clean(text, {QStringLiteral("Pardu")}), &value, &rejection)), outcome);
        if (outcome == int(Outcome::value))
            QCOMPARE(value, expected);
        else
            QCOMPARE(rejection, CleanupGuard::Rejection::droppedNumber(expected));
        QCOMPARE(container->last.userMessage, CleanupGuard::wrap(text));
        QCOMPARE(container->last.systemInstruction, CleanupPrompt::instructions({QStringLiteral("Pardu")}));
        // generate gives the unwrapped reply without the check.
        QCOMPARE(outcomeOf(engine.generate(text, {}), &value), Outcome::value);
        QCOMPARE(value, CleanupGuard::unwrap(reply));
    }

    void tinyModelAnswersThroughTheRuntime()
    {
        CleanupFixtures::install(m_folder);
        CleanupEngine engine(m_folder, CleanupFixtures::tinyLoader());
        // Creating the engine loads nothing; the first request does.
        QVERIFY(!engine.isLoaded());
        const QString text = QStringLiteral("so um we meet at 5 pm on the tenth");

        QString generated;
        QCOMPARE(outcomeOf(engine.generate(text, {QStringLiteral("Wendlow")}), &generated), Outcome::value);
        QVERIFY(engine.isLoaded());
        // A second container, independent of the engine. Given the same request it must give the
        // same reply, which shows that the engine adds nothing of its own beyond the unwrapping.
        const auto direct = CleanupFixtures::tinyLoader()(m_folder);
        QCOMPARE(generated, CleanupGuard::unwrap(direct->respond(CleanupEngine::request(text, {QStringLiteral("Wendlow")}))));

        // clean gives that reply when the guard accepts it, else the guard's rejection.
        QString cleaned;
        CleanupGuard::Rejection rejection = CleanupGuard::Rejection::changedTooMuch();
        const Outcome outcome = outcomeOf(engine.clean(text, {QStringLiteral("Wendlow")}), &cleaned, &rejection);
        try {
            // What the tiny model writes is not fixed by the test, so the guard itself decides
            // which outcome to expect. If validate throws, clean must have failed with the same
            // rejection.
            QCOMPARE(CleanupGuard::validate(text, generated), cleaned);
            QCOMPARE(outcome, Outcome::value);
        } catch (const CleanupGuard::Rejection &expected) {
            QCOMPARE(outcome, Outcome::rejection);
            QCOMPARE(rejection, expected);
        }
    }

    void resultsArriveOnTheCallersThread()
    {
        auto container = std::make_shared<ScriptedContainer>(QStringLiteral("Hello."));
        CleanupEngine engine(m_folder, [container](const QString &) { return container; });
        QThread *thread = nullptr;
        QString value;
        // The continuation is tied to this object and is delivered through its thread's event
        // loop. The polling check below keeps that loop running; a blocking wait would hold the
        // result back.
        engine.clean(QStringLiteral("hello"), {}).then(this, [&](const QString &v) {
            thread = QThread::currentThread();
            value = v;
        });
        QTRY_COMPARE_WITH_TIMEOUT(value, QStringLiteral("Hello."), 30000);
        QCOMPARE(thread, QThread::currentThread());
    }

    void missingFolderFailsUntilTheFilesArrive()
    {
        Gate gate;
        CleanupEngine engine(m_folder, gate.wrap(CleanupFixtures::tinyLoader()));
        QSignalSpy failures(&engine, &CleanupEngine::loadFailed);
        QCOMPARE(outcomeOf(engine.prepare()), Outcome::runtimeError);
        // A failed load is not remembered: the second call tries again, which is why loadFailed
        // has fired twice.
        QCOMPARE(outcomeOf(engine.clean(QStringLiteral("hello there"), {})), Outcome::runtimeError);
        QVERIFY(!engine.isLoaded());
        QCOMPARE(failures.size(), 2);

        CleanupFixtures::install(m_folder);
        const Outcome outcome = outcomeOf(engine.clean(QStringLiteral("hello there"), {}));
        // Either outcome proves that the model answered. Whether the guard likes the tiny model's
        // text does not matter here.
        QVERIFY(outcome == Outcome::value || outcome == Outcome::rejection);
        QVERIFY(engine.isLoaded());
        // Two failed loads and the one that succeeded.
        QCOMPARE(gate.loads.load(), 3);

        // Loaded once and kept; after unload the next request loads again.
        QCOMPARE(outcomeOf(engine.prepare()), Outcome::value);
        QCOMPARE(gate.loads.load(), 3);
        engine.unload();
        QVERIFY(!engine.isLoaded());
        // The outcome is ignored, as only the new load matters.
        outcomeOf(engine.generate(QStringLiteral("hello"), {}));
        QVERIFY(engine.isLoaded());
        QCOMPARE(gate.loads.load(), 4);
    }

    void unloadDuringALoadLeavesNothingResident()
    {
        CleanupFixtures::install(m_folder);
        Gate gate;
        gate.closed = true;
        CleanupEngine engine(m_folder, gate.wrap(CleanupFixtures::tinyLoader()));

        QFuture<void> preload = engine.prepare();
        // From here on the load is inside the loader and held there, so the unload below is
        // certain to overlap it.
        QVERIFY(gate.entered.tryAcquire(1, 30000));
        engine.unload();
        gate.open.release();
        // The overtaken preload still ends without an error, but its model is dropped and not
        // kept.
        QCOMPARE(outcomeOf(preload), Outcome::value);
        QVERIFY(!engine.isLoaded());

        // A request whose own load is overtaken by an unload is not ready.
        QFuture<QString> request = engine.clean(QStringLiteral("hello there"), {});
        QVERIFY(gate.entered.tryAcquire(1, 30000));
        engine.unload();
        gate.open.release();
        // Unlike a preload, a request needs the model for its answer, so it fails when an unload
        // takes the model away.
        QCOMPARE(outcomeOf(request), Outcome::notReady);
        QVERIFY(!engine.isLoaded());

        // Requests wait for the load ahead of them instead of starting their own.
        QFuture<void> first = engine.prepare();
        QFuture<QString> second = engine.generate(QStringLiteral("hello"), {});
        QVERIFY(gate.entered.tryAcquire(1, 30000));
        // Opens the gate for one load only. A second load would be held at the gate and would
        // raise the count below to 4.
        gate.open.release();
        QCOMPARE(outcomeOf(first), Outcome::value);
        QCOMPARE(outcomeOf(second), Outcome::value);
        QVERIFY(engine.isLoaded());
        // One load for each of the three parts of this test.
        QCOMPARE(gate.loads.load(), 3);
    }
};

WENDLOW_TEST_MAIN(tst_CleanupEngine)
#include "tst_CleanupEngine.moc"
