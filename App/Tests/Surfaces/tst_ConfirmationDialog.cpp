// The confirmation before data is deleted, with the questions the pages ask: the bold question
// over the smaller message, the danger-toned action beside Cancel, no icons, a width that keeps
// a short message on one line, the answer each way of closing gives, a frame of one size
// without minimise and maximise buttons on the test desktop, and its place over its window.
#include "CutText.h"
#include "DesktopWindows.h"
#include "Pages/HistoryModel.h"
#include "Settings/CleanupAddOnSection.h"
#include "Settings/PrivacySection.h"
#include "Settings/SpeechModelSection.h"
#include "SpeechKit/SpeechModel.h"
#include "Store/KeepHistory.h"
#include "Surfaces/Confirmation.h"
#include "Surfaces/ConfirmationDialog.h"
#include "Surfaces/TextTone.h"
#include "TestEnvironment.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

Q_DECLARE_METATYPE(Confirmation::Question)

namespace {

// Runs `act` on the confirmation once it is up, from inside its event loop.
void onceShown(std::function<void(ConfirmationDialog &)> act)
{
    QTimer::singleShot(0, qApp, [act] {
        auto *dialog = qobject_cast<ConfirmationDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return onceShown(act);
        act(*dialog);
    });
}

int lines(const QLabel *label)
{
    const QFontMetrics metrics(label->font());
    return qRound(double(label->height() + metrics.leading()) / metrics.lineSpacing());
}

// The confirmation before everything is deleted, presented over `window` shown on screen; null
// when either does not come up.
QPointer<ConfirmationDialog> presentedOver(QWidget &window)
{
    window.resize(600, 400);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return nullptr;
    QPointer<ConfirmationDialog> dialog = Confirmation::present(
        &window, {HistoryModel::deleteAllTitle(), HistoryModel::cannotBeUndoneText(), u"Delete All"_qs});
    if (!QTest::qWaitForWindowExposed(dialog))
        return nullptr;
    return dialog;
}

} // namespace

class TestConfirmationDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theQuestionsThePagesAsk_data()
    {
        QTest::addColumn<Confirmation::Question>("question");
        QTest::addColumn<bool>("oneLine");
        const QString cannotBeUndone = HistoryModel::cannotBeUndoneText();
        QTest::addRow("History, Delete All")
            << Confirmation::Question{HistoryModel::deleteAllTitle(), cannotBeUndone, u"Delete All"_qs} << true;
        QTest::addRow("History, Delete Selected, one")
            << Confirmation::Question{HistoryModel::deleteSelectedTitle(1), cannotBeUndone, u"Delete"_qs} << true;
        QTest::addRow("Settings, history shortened")
            << Confirmation::Question{PrivacySection::confirmTitle(KeepHistory::oneDay), PrivacySection::confirmMessage(),
                                      u"Delete"_qs}
            << true;
        QTest::addRow("Settings, history turned off")
            << Confirmation::Question{PrivacySection::confirmTitle(KeepHistory::off), PrivacySection::confirmMessage(),
                                      u"Delete"_qs}
            << true;
        QTest::addRow("Settings, speech model removed")
            << Confirmation::Question{SpeechModelSection::removeTitle(SpeechModel::parakeetV2),
                                      SpeechModelSection::removeMessage(SpeechModel::parakeetV2), u"Remove"_qs}
            << false;
        QTest::addRow("Settings, AI cleanup removed")
            << Confirmation::Question{CleanupAddOnSection::removeTitle(), CleanupAddOnSection::removeMessage(),
                                      u"Remove"_qs}
            << false;
    }

    void theQuestionsThePagesAsk()
    {
        QFETCH(Confirmation::Question, question);
        QFETCH(bool, oneLine);
        ConfirmationDialog dialog(question);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        // The question in bold over the message in a smaller font, both whole.
        QCOMPARE(dialog.questionLabel()->text(), question.title);
        QCOMPARE(dialog.messageLabel()->text(), question.message);
        QVERIFY(dialog.questionLabel()->font().weight() >= QFont::DemiBold);
        QVERIFY(dialog.messageLabel()->font().weight() < QFont::DemiBold);
        QVERIFY(QFontInfo(dialog.messageLabel()->font()).pixelSize() < QFontInfo(dialog.questionLabel()->font()).pixelSize());
        QVERIFY(dialog.messageLabel()->y() >= dialog.questionLabel()->geometry().bottom());
        QVERIFY2(CutText::described(&dialog).isEmpty(), qPrintable(CutText::described(&dialog).join(u'\n')));
        // The question takes one line, and so does a short message; a long one wraps at the
        // greatest width.
        QCOMPARE(lines(dialog.questionLabel()), 1);
        QCOMPARE(lines(dialog.messageLabel()) == 1, oneLine);
        QVERIFY(dialog.messageLabel()->width() >= ConfirmationDialog::leastTextWidth);
        QVERIFY(dialog.messageLabel()->width() <= ConfirmationDialog::greatestTextWidth);
        if (!oneLine)
            QCOMPARE(dialog.messageLabel()->width(), ConfirmationDialog::greatestTextWidth);

        // Cancel, the default with the focus, then the action in the danger tone, at the trailing
        // edge; neither has an icon, and the window shows no picture.
        QPushButton *cancel = dialog.cancelButton();
        QPushButton *action = dialog.actionButton();
        QCOMPARE(cancel->text(), u"Cancel"_qs);
        QCOMPARE(action->text(), question.action);
        QVERIFY(cancel->isDefault());
        QVERIFY(!action->isDefault());
        QTRY_VERIFY(cancel->hasFocus());
        QVERIFY(cancel->geometry().right() < action->geometry().left());
        QCOMPARE(dialog.width() - action->geometry().right() - 1, dialog.layout()->contentsMargins().right());
        QCOMPARE(action->palette().color(QPalette::ButtonText), TextTone::color(TextTone::Danger));
        QVERIFY(cancel->palette().color(QPalette::ButtonText) != TextTone::color(TextTone::Danger));
        QVERIFY(cancel->icon().isNull() && action->icon().isNull());
        for (const QLabel *label : dialog.findChildren<QLabel *>())
            QVERIFY(label->pixmap().isNull());

        // A screen reader hears the question and the message.
        QCOMPARE(dialog.accessibleName(), question.title);
        QCOMPARE(dialog.accessibleDescription(), question.message);
        QCOMPARE(dialog.windowTitle(), u"Wendlow"_qs);
    }

    // Only the action answers yes: Return presses the default Cancel.
    void theAnswer_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("chosen");
        QTest::addRow("the action clicked") << u"action"_qs << true;
        QTest::addRow("Cancel clicked") << u"cancel"_qs << false;
        QTest::addRow("Return") << u"return"_qs << false;
        QTest::addRow("Escape") << u"escape"_qs << false;
        QTest::addRow("window closed") << u"close"_qs << false;
    }

    void theAnswer()
    {
        QFETCH(QString, how);
        QFETCH(bool, chosen);
        QWidget window;
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        onceShown([how](ConfirmationDialog &dialog) {
            if (how == u"action")
                dialog.actionButton()->click();
            else if (how == u"cancel")
                dialog.cancelButton()->click();
            else if (how == u"return")
                QTest::keyClick(&dialog, Qt::Key_Return);
            else if (how == u"escape")
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                dialog.close();
        });
        const Confirmation::Question question{HistoryModel::deleteAllTitle(), HistoryModel::cannotBeUndoneText(),
                                              u"Delete All"_qs};
        QCOMPARE(Confirmation::ask(&window, question), chosen);
    }

    // A dialog of one size over its window: the window manager is offered neither a minimise
    // nor a maximise button and can neither maximise nor resize it.
    void theFrameKeepsOneSize()
    {
        if (QGuiApplication::platformName() != u"xcb"_qs)
            QSKIP("needs the window manager of scripts/desktop-session");
        QWidget window;
        QPointer<ConfirmationDialog> dialog = presentedOver(window);
        QVERIFY2(dialog, "the window or its confirmation did not come up");
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        const DesktopWindows desktop;
        QTRY_COMPARE(desktop.frameOffers(dialog->winId()).value_or(FrameOffers()), FrameOffers::fixedDialog());
        dialog->close();
        QTRY_VERIFY(!dialog);
    }

    // Without a title bar of its own the confirmation stands in the middle of its window, and
    // goes with the window when that moves.
    void standsOverItsWindow()
    {
        if (QGuiApplication::platformName() != u"xcb"_qs)
            QSKIP("needs the window manager of scripts/desktop-session");
        QWidget window;
        QPointer<ConfirmationDialog> dialog = presentedOver(window);
        QVERIFY2(dialog, "the window or its confirmation did not come up");
        const auto apart = [&window, &dialog] {
            return (dialog->mapToGlobal(dialog->rect().center()) - window.mapToGlobal(window.rect().center()))
                .manhattanLength();
        };
        QTRY_VERIFY2(apart() <= 2, qPrintable(QStringLiteral("%1 px from the middle").arg(apart())));
        window.move(window.pos() + QPoint(80, 60));
        QTRY_VERIFY2(apart() <= 2, qPrintable(QStringLiteral("%1 px from the middle after a move").arg(apart())));
        dialog->close();
        QTRY_VERIFY(!dialog);
    }
};

WENDLOW_TEST_MAIN_WITH(TestConfirmationDialog, QApplication)
#include "tst_ConfirmationDialog.moc"
