// The platform-free rules of insertion: final period, spacing, the insert plan, the text-target
// and field classification, the typing spot and the indicator's placement.
#include "InsertKit/FinalPeriod.h"
#include "InsertKit/FocusedTextTarget.h"
#include "InsertKit/IndicatorPlacement.h"
#include "InsertKit/Inserter.h"
#include "InsertKit/InsertPlan.h"
#include "InsertKit/Spacing.h"
#include "InsertKit/TypingSpot.h"
#include "TestEnvironment.h"

#include <QtTest>

#include <cmath>
#include <limits>

using Field = FinalPeriod::Field;
using Role = FocusedElement::Role;
using OptionalString = std::optional<QString>;
using OptionalRect = std::optional<QRectF>;
using OptionalSpot = std::optional<TypingSpot>;
using OptionalApplication = std::optional<RunningApplication>;

// Checks the decisions of insertion as plain functions, with readings built by hand instead of a
// live desktop. All but the last two tests come in pairs: the _data method fills a table, and the
// slot of the same name fetches the columns by name and compares the result of one call. The
// metatype declarations let those columns carry the project's own types. Geometry rows use a y
// axis that grows upwards, while the readings they start from count y downwards from the top of
// the screen.
Q_DECLARE_METATYPE(Field)
Q_DECLARE_METATYPE(FocusedTextTarget::Value)
Q_DECLARE_METATYPE(InsertPlan)
Q_DECLARE_METATYPE(PasteKeys::Key)
Q_DECLARE_METATYPE(FocusedElement)
Q_DECLARE_METATYPE(OptionalString)
Q_DECLARE_METATYPE(OptionalRect)
Q_DECLARE_METATYPE(OptionalSpot)
Q_DECLARE_METATYPE(OptionalApplication)
Q_DECLARE_METATYPE(TypingSpot)

namespace {

// Gives count words with single spaces and one final period, so words(2) is "word word." and forms
// a single sentence with no other period in it.
QString words(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("word");
    return list.join(u' ') + u'.';
}

// Marks the reading as present, which sets it apart from a plain FocusedElement(), the rows'
// "nothing focused". States not set here keep their defaults, so a row shows the effect of just
// what it adds.
FocusedElement element(Role role, bool editable = false)
{
    FocusedElement e;
    e.present = true;
    e.role = role;
    e.editableState = editable;
    return e;
}

// Process and window are fixed numbers, so rows built with this differ in the window class alone.
RunningApplication application(const QString &windowClass)
{
    RunningApplication a;
    a.processId = 4242;
    a.window = 7;
    a.windowClass = windowClass;
    return a;
}

} // namespace

// Keeps no members and has no setup slot, so the tests don't depend on each other or on their
// order.
class RulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A single-line field loses the final period of a short, single sentence; multi-line and
    // unknown fields keep it. Text that is an address as a whole loses it in those fields too,
    // since the period would not belong to the address.
    void finalPeriod_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Field>("field");
        QTest::addColumn<QString>("expected");
        const auto single = Field::singleLine;
        const auto multi = Field::multiLine;
        const auto unknown = Field::unknown;
        QTest::newRow("short text, single line") << "Hello there." << single << "Hello there";
        QTest::newRow("short text, multi-line") << "Hello there." << multi << "Hello there.";
        QTest::newRow("short text, unknown field") << "Hello there." << unknown << "Hello there.";
        QTest::newRow("two sentences") << "Thanks. See you soon." << single << "Thanks. See you soon.";
        // A question mark followed by a space ends a sentence just as a period does, so this
        // counts as two sentences and stays whole. The next row shows the same for an exclamation
        // mark and a line break.
        QTest::newRow("question then answer") << "Is it ready? Yes." << single << "Is it ready? Yes.";
        QTest::newRow("sentence break at a line break") << "Done!\nNext." << single << "Done!\nNext.";
        // The limit is inclusive: 12 words still lose the period, 13 keep it. chopped(1) takes off
        // just the period that words() added.
        QTest::newRow("twelve words") << words(12) << single << words(12).chopped(1);
        QTest::newRow("thirteen words") << words(13) << single << words(13);
        // A period inside the last word, as in 3.50, protects the final one. "Version two." has
        // none there and is shortened.
        QTest::newRow("last word holds a period") << "It costs 3.50." << single << "It costs 3.50.";
        QTest::newRow("last word without one") << "Version two." << single << "Version two";
        QTest::newRow("web address, multi-line") << "example.com." << multi << "example.com";
        QTest::newRow("web address with scheme and path") << "https://example.com/a/b?q=1#top." << unknown << "https://example.com/a/b?q=1#top";
        QTest::newRow("e-mail address") << "someone.else+tag@mail.example.org." << multi << "someone.else+tag@mail.example.org";
        // The address rule looks at the whole text, so a word in front of the address switches it
        // off. In the single-line row below, the period inside example.com keeps the final one by
        // the last-word rule instead.
        QTest::newRow("address inside a sentence, multi-line") << "Visit example.com." << multi << "Visit example.com.";
        QTest::newRow("address inside a sentence, single line") << "Visit example.com." << single << "Visit example.com.";
        // Several periods in a row are left alone: removing one would turn "Wait..." into
        // "Wait..".
        QTest::newRow("ellipsis") << "Wait..." << single << "Wait...";
        QTest::newRow("two periods") << "Hmm.." << single << "Hmm..";
        QTest::newRow("exclamation") << "Really!" << single << "Really!";
        QTest::newRow("question") << "Why?" << single << "Why?";
        // The result may become empty in a single-line field, so callers can't count on text being
        // left over.
        QTest::newRow("only a period, single line") << "." << single << "";
        QTest::newRow("only a period, multi-line") << "." << multi << ".";
        // Only the period goes; the three spaces before it are not trimmed.
        QTest::newRow("spaces and a period") << "   ." << single << "   ";
        QTest::newRow("Cyrillic") << "Привет мир." << single << "Привет мир";
        // The accent is a separate code point after the e. It must survive, as must the surrogate
        // pair of the emoji in the next row, so the cut takes one UTF-16 unit from the end and no
        // more.
        QTest::newRow("combining accent") << QStringLiteral("cafe\u0301 noir.") << single << QStringLiteral("cafe\u0301 noir");
        QTest::newRow("emoji") << "Done 👍." << single << "Done 👍";
        // The period after the first letter keeps the final one, whether the no-break space is
        // taken as the gap between two sentences or as part of the last word.
        QTest::newRow("no-break space before the last word") << QStringLiteral("a.\u00A0b.") << single << QStringLiteral("a.\u00A0b.");
        QTest::newRow("empty") << "" << single << "";
    }

    void finalPeriod()
    {
        QFETCH(QString, text);
        QFETCH(Field, field);
        QFETCH(QString, expected);
        QCOMPARE(FinalPeriod::adjust(text, field), expected);
    }

    // The whole string has to match, in ASCII and without regard to case. An address with anything
    // around it is ordinary text.
    void isAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("bare domain") << "example.com" << true;
        QTest::newRow("upper case") << "EXAMPLE.COM" << true;
        QTest::newRow("scheme, subdomains, fragment") << "https://sub.example.co.uk/x#y" << true;
        // A top-level part of one letter is refused, so abbreviations shaped like a.b do not pass
        // for a web address.
        QTest::newRow("one-letter top level") << "a.b" << false;
        QTest::newRow("path with a space") << "example.com/a b" << false;
        QTest::newRow("e-mail") << "user.name+tag@mail.example.com" << true;
        // The host of an e-mail address needs a dot as well, so a bare host name such as localhost
        // is not enough.
        QTest::newRow("e-mail without a dot") << "user@localhost" << false;
        QTest::newRow("words") << "not an address" << false;
        QTest::newRow("non-ASCII domain") << QStringLiteral("пример.рф") << false;
        QTest::newRow("empty") << "" << false;
        // In Perl-style patterns $ also matches just before a final line break. These two rows
        // fail if the expression relies on it for the end of the string.
        QTest::newRow("web address and a final line break") << "example.com\n" << false;
        QTest::newRow("e-mail and a final line break") << "user@mail.example.com\n" << false;
    }

    void isAddress()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(FinalPeriod::isAddress(text), expected);
    }

    // The answer is one space or nothing. An empty optional means the character before the cursor
    // isn't known, which is different from knowing it to be a space.
    void prefix_data()
    {
        QTest::addColumn<OptionalString>("before");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString space = QStringLiteral(" ");
        QTest::newRow("after a word") << OptionalString(u"d"_qs) << "next" << space;
        QTest::newRow("before a comma") << OptionalString(u"d"_qs) << ", next" << "";
        // The right curly quote is also the apostrophe, so a continuation such as ’s has to join
        // the word before it.
        QTest::newRow("before a closing curly quote") << OptionalString(u"d"_qs) << QStringLiteral("\u2019s") << "";
        QTest::newRow("before a closing bracket") << OptionalString(u"d"_qs) << "]" << "";
        QTest::newRow("after an opening parenthesis") << OptionalString(u"("_qs) << "x" << "";
        QTest::newRow("after an opening curly quote") << OptionalString(QStringLiteral("\u201C")) << "x" << "";
        // A straight quote may open or close a quotation. It is treated like an opening one, so
        // nothing is put between it and the text.
        QTest::newRow("after a straight quote") << OptionalString(u"'"_qs) << "x" << "";
        QTest::newRow("after a hyphen") << OptionalString(u"-"_qs) << "x" << "";
        QTest::newRow("after a slash") << OptionalString(u"/"_qs) << "x" << "";
        QTest::newRow("after a space") << OptionalString(u" "_qs) << "x" << "";
        QTest::newRow("after a line break") << OptionalString(u"\n"_qs) << "x" << "";
        QTest::newRow("after a no-break space") << OptionalString(QStringLiteral("\u00A0")) << "x" << "";
        // A closing bracket before the cursor behaves like the end of a word, while an opening one
        // keeps the text close.
        QTest::newRow("after a closing parenthesis") << OptionalString(u")"_qs) << "x" << space;
        // Without a known character no space is added: a guess could put a stray space at the
        // start of a field.
        QTest::newRow("nothing known before") << OptionalString() << "x" << "";
        QTest::newRow("empty text") << OptionalString(u"d"_qs) << "" << "";
        QTest::newRow("text starting with a space") << OptionalString(u"d"_qs) << " x" << space;
        QTest::newRow("after an accent") << OptionalString(u"é"_qs) << "x" << space;
        // The emoji takes two UTF-16 units, so the character before has to be judged as a string
        // and not as a single QChar.
        QTest::newRow("after an emoji") << OptionalString(u"👋"_qs) << "x" << space;
        // Characters are compared whole: a period with a combining accent is not the plain period
        // that would suppress the space. Looking at the first unit alone would give the wrong
        // answer here.
        QTest::newRow("period carrying an accent") << OptionalString(u"d"_qs) << QStringLiteral(".\u0301") << space;
    }

    void prefix()
    {
        QFETCH(OptionalString, before);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(Spacing::prefix(before, text), expected);
    }

    // A reading may hold more than the one character wanted. Where an offset is given, the
    // character sits at index selectionStart - 1 - characterBeforeOffset of the string.
    void characterBefore_data()
    {
        QTest::addColumn<FocusedElement>("reading");
        QTest::addColumn<OptionalString>("expected");
        FocusedElement atStart = element(Role::text, true);
        atStart.selectionStart = 0;
        atStart.characterBefore = u"x"_qs;  // never asked for at the start; ignored
        QTest::newRow("cursor at the start") << atStart << OptionalString();
        FocusedElement afterWord = element(Role::text, true);
        afterWord.selectionStart = 4;
        afterWord.characterBefore = u"d"_qs;
        QTest::newRow("after a word") << afterWord << OptionalString(u"d"_qs);
        FocusedElement afterEmoji = afterWord;
        afterEmoji.characterBefore = u"👋"_qs;
        QTest::newRow("after an emoji") << afterEmoji << OptionalString(u"👋"_qs);
        // Konsole answers a request for one character with the line's end after it.
        FocusedElement lineEndAfter = afterWord;
        lineEndAfter.characterBefore = u"d\n"_qs;
        // The cursor is at 4, so the wanted character is number 3. The string starts at 3, which
        // gives index 0, the d, and leaves out the line break.
        lineEndAfter.characterBeforeOffset = 3;
        QTest::newRow("with the line end after it, from its offset") << lineEndAfter << OptionalString(u"d"_qs);
        FocusedElement fromEarlier = afterWord;
        fromEarlier.characterBefore = u" d"_qs;
        // Starting at 2, the string holds characters 2 and 3, so the index is 4 - 1 - 2 = 1 and
        // the leading space is skipped.
        fromEarlier.characterBeforeOffset = 2;
        QTest::newRow("with the character before it, from an earlier offset") << fromEarlier << OptionalString(u"d"_qs);
        FocusedElement spaceThenLineEnd = afterWord;
        // Here the space is the real character before the cursor. Stripping white space instead of
        // using the offset would lose it, and a second space would then be typed.
        spaceThenLineEnd.characterBefore = u" \n"_qs;
        spaceThenLineEnd.characterBeforeOffset = 3;
        QTest::newRow("a space with the line end after it") << spaceThenLineEnd << OptionalString(u" "_qs);
        // Offsets of UTF-16 units: two of them for the emoji, which is the character itself.
        FocusedElement emojiInUnits = afterWord;
        emojiInUnits.characterBefore = u"👋"_qs;
        // By units the index is 4 - 1 - 2 = 1, the second half of the surrogate pair. The whole
        // pair has to come back, since half of it is no character.
        emojiInUnits.characterBeforeOffset = 2;
        QTest::newRow("an emoji counted in UTF-16 units") << emojiInUnits << OptionalString(u"👋"_qs);
        // selectionStart is left unset, so there is no position to look before and the answer is
        // empty.
        FocusedElement noCaret = element(Role::text, true);
        QTest::newRow("no caret") << noCaret << OptionalString();
        QTest::newRow("nothing focused") << FocusedElement() << OptionalString();
    }

    void characterBefore()
    {
        QFETCH(FocusedElement, reading);
        QFETCH(OptionalString, expected);
        QCOMPARE(Spacing::characterBefore(reading), expected);
    }

    // Accessibility is decided first: without it all three targets give the same clipboard plan.
    // Only then does the target count.
    void insertPlan_data()
    {
        QTest::addColumn<bool>("accessibility");
        QTest::addColumn<FocusedTextTarget::Value>("target");
        QTest::addColumn<InsertPlan>("expected");
        QTest::newRow("no access, editable") << false << FocusedTextTarget::editable << InsertPlan{false, false, InsertOutcome::clipboardNoAccessibility};
        QTest::newRow("no access, not editable") << false << FocusedTextTarget::notEditable << InsertPlan{false, false, InsertOutcome::clipboardNoAccessibility};
        QTest::newRow("no access, unknown") << false << FocusedTextTarget::unknown << InsertPlan{false, false, InsertOutcome::clipboardNoAccessibility};
        QTest::newRow("editable") << true << FocusedTextTarget::editable << InsertPlan{true, true, InsertOutcome::typed};
        QTest::newRow("not editable") << true << FocusedTextTarget::notEditable << InsertPlan{false, false, InsertOutcome::clipboardNoTextField};
        // An unknown target is still typed into, but its second flag is false where an editable
        // one has true. The two cases share an outcome, so that flag is all that separates them.
        QTest::newRow("unknown") << true << FocusedTextTarget::unknown << InsertPlan{true, false, InsertOutcome::typed};
    }

    void insertPlan()
    {
        QFETCH(bool, accessibility);
        QFETCH(FocusedTextTarget::Value, target);
        QFETCH(InsertPlan, expected);
        QCOMPARE(InsertPlan::decide(accessibility, target), expected);
    }

    // Three answers are possible: unknown is kept for readings that prove nothing, because
    // insertPlan types into those, whereas notEditable sends the text to the clipboard.
    void textTarget_data()
    {
        QTest::addColumn<bool>("accessibility");
        QTest::addColumn<FocusedElement>("reading");
        QTest::addColumn<OptionalApplication>("frontmost");
        QTest::addColumn<FocusedTextTarget::Value>("expected");
        const OptionalApplication editor = application(u"Gedit"_qs);
        const OptionalApplication files = application(u"Nautilus"_qs);
        const auto editable = FocusedTextTarget::editable;
        const auto notEditable = FocusedTextTarget::notEditable;
        const auto unknown = FocusedTextTarget::unknown;

        // Even a clearly editable reading counts for nothing without access.
        QTest::newRow("no access") << false << element(Role::text, true) << editor << unknown;
        QTest::newRow("nothing focused, nothing in front") << true << FocusedElement() << OptionalApplication() << notEditable;
        // With nothing focused, the window decides. No window at all and a known file manager mean
        // there is no field, but a window without a class gives no evidence either way and stays
        // unknown.
        QTest::newRow("nothing focused, window without a class") << true << FocusedElement() << OptionalApplication(application(QString())) << unknown;
        QTest::newRow("nothing focused, file manager") << true << FocusedElement() << files << notEditable;
        QTest::newRow("nothing focused, another application") << true << FocusedElement() << editor << unknown;
        QTest::newRow("editable text") << true << element(Role::text, true) << editor << editable;
        // The editing interface alone is no proof: with an undecided role the answer stays unknown
        // instead of becoming editable.
        FocusedElement byInterface = element(Role::other);
        byInterface.hasEditableTextInterface = true;
        QTest::newRow("editing interface only, other role") << true << byInterface << editor << unknown;
        // For a text role the states outweigh the interfaces. Neither editable nor read-only is
        // set here, so the field is refused although it offers the editing interface.
        FocusedElement neitherState = element(Role::text);
        neitherState.hasEditableTextInterface = true;
        neitherState.hasTextInterface = true;
        neitherState.multiLineState = true;
        QTest::newRow("text with the editing interface, neither state") << true << neitherState << editor << notEditable;
        FocusedElement readOnlyButInterface = neitherState;
        readOnlyButInterface.readOnlyState = true;
        QTest::newRow("read-only text with the editing interface") << true << readOnlyButInterface << editor << notEditable;
        // When a field claims both states, read-only wins.
        FocusedElement readOnly = element(Role::text, true);
        readOnly.readOnlyState = true;
        readOnly.hasEditableTextInterface = true;
        readOnly.hasTextInterface = true;
        QTest::newRow("read-only field that says editable") << true << readOnly << editor << notEditable;
        // A terminal is accepted by its role, with no editable state needed.
        QTest::newRow("terminal") << true << element(Role::terminal) << editor << editable;
        // A caret in a button's label may be readable, but it does not make the button a place to
        // type.
        FocusedElement buttonWithCaret = element(Role::button);
        buttonWithCaret.hasTextInterface = true;
        buttonWithCaret.selectionStart = 0;
        QTest::newRow("button with a readable caret") << true << buttonWithCaret << editor << notEditable;
        // A document depends on its editable state: the same role is refused without it and
        // accepted with it.
        QTest::newRow("read-only page") << true << element(Role::document) << editor << notEditable;
        QTest::newRow("editable page") << true << element(Role::document, true) << editor << editable;
        QTest::newRow("list in the file manager") << true << element(Role::list) << files << notEditable;
        // The role "other" is unknown in the editor, in the last row, but not editable in the file
        // manager, so the application settles what the role leaves open.
        QTest::newRow("other role in the file manager") << true << element(Role::other) << files << notEditable;
        QTest::newRow("no role") << true << element(Role::none) << editor << unknown;
        QTest::newRow("button") << true << element(Role::button) << editor << notEditable;
        QTest::newRow("list") << true << element(Role::list) << editor << notEditable;
        QTest::newRow("table") << true << element(Role::table) << editor << notEditable;
        QTest::newRow("tree") << true << element(Role::tree) << editor << notEditable;
        QTest::newRow("image") << true << element(Role::image) << editor << notEditable;
        QTest::newRow("other role") << true << element(Role::other) << editor << unknown;
    }

    void textTarget()
    {
        QFETCH(bool, accessibility);
        QFETCH(FocusedElement, reading);
        QFETCH(OptionalApplication, frontmost);
        QFETCH(FocusedTextTarget::Value, expected);
        // The column holds the bare enum value, so it is wrapped to compare with the type that
        // classify() returns.
        QCOMPARE(FocusedTextTarget::classify(accessibility, reading, frontmost), FocusedTextTarget(expected));
    }

    // Either sign is enough: the terminal role under any window class, or a known class when the
    // reading is empty or has another role.
    void terminal_data()
    {
        QTest::addColumn<FocusedElement>("reading");
        QTest::addColumn<OptionalApplication>("frontmost");
        QTest::addColumn<bool>("expected");
        QTest::newRow("terminal role") << element(Role::terminal) << OptionalApplication(application(u"Whatever"_qs)) << true;
        QTest::newRow("xterm by its class") << FocusedElement() << OptionalApplication(application(u"XTerm"_qs)) << true;
        QTest::newRow("kitty by its class") << element(Role::other) << OptionalApplication(application(u"kitty"_qs)) << true;
        QTest::newRow("an editor") << element(Role::text, true) << OptionalApplication(application(u"Gedit"_qs)) << false;
        QTest::newRow("nothing in front") << FocusedElement() << OptionalApplication() << false;
    }

    void terminal()
    {
        QFETCH(FocusedElement, reading);
        QFETCH(OptionalApplication, frontmost);
        QFETCH(bool, expected);
        QCOMPARE(Inserter::isTerminal(reading, frontmost), expected);
    }

    // The class of xterm and uxterm is matched even with nothing focused and gives Shift+Insert.
    // Other terminals, known by class or by role, get Ctrl+Shift+V, and the rest Ctrl+V.
    void pasteKey_data()
    {
        using Key = PasteKeys::Key;
        QTest::addColumn<FocusedElement>("reading");
        QTest::addColumn<OptionalApplication>("frontmost");
        QTest::addColumn<Key>("expected");
        QTest::newRow("xterm pastes its primary selection") << FocusedElement() << OptionalApplication(application(u"XTerm"_qs)) << Key::shiftInsert;
        QTest::newRow("uxterm too") << FocusedElement() << OptionalApplication(application(u"UXTerm"_qs)) << Key::shiftInsert;
        QTest::newRow("another terminal") << element(Role::other) << OptionalApplication(application(u"kitty"_qs)) << Key::controlShiftV;
        QTest::newRow("a terminal by its role") << element(Role::terminal) << OptionalApplication(application(u"Whatever"_qs)) << Key::controlShiftV;
        QTest::newRow("an editor") << element(Role::text, true) << OptionalApplication(application(u"Gedit"_qs)) << Key::controlV;
    }

    void pasteKey()
    {
        QFETCH(FocusedElement, reading);
        QFETCH(OptionalApplication, frontmost);
        QFETCH(PasteKeys::Key, expected);
        QCOMPARE(Inserter::pasteKey(reading, frontmost), expected);
    }

    // The answer has the type that FinalPeriod::adjust() takes, so unknown is the cautious result:
    // it keeps the period of ordinary text.
    void field_data()
    {
        QTest::addColumn<bool>("accessibility");
        QTest::addColumn<FocusedElement>("reading");
        QTest::addColumn<Field>("expected");
        FocusedElement single = element(Role::text, true);
        single.singleLineState = true;
        FocusedElement multi = element(Role::text, true);
        multi.multiLineState = true;
        FocusedElement readOnly = element(Role::text, true);
        readOnly.readOnlyState = true;
        // The reading says single line outright, yet without access it is not used.
        QTest::newRow("no access") << false << single << Field::unknown;
        QTest::newRow("nothing focused") << true << FocusedElement() << Field::unknown;
        QTest::newRow("single-line state") << true << single << Field::singleLine;
        QTest::newRow("multi-line state") << true << multi << Field::multiLine;
        QTest::newRow("document") << true << element(Role::document) << Field::multiLine;
        // Editable text that names no line state is taken as single-line, and so is an editable
        // combo box.
        QTest::newRow("editable text without a line state") << true << element(Role::text, true) << Field::singleLine;
        QTest::newRow("editable combo box") << true << element(Role::comboBox, true) << Field::singleLine;
        // Read-only cancels that fallback even though the editable state is set, so the field
        // stays unknown.
        QTest::newRow("read-only text without a line state") << true << readOnly << Field::unknown;
        QTest::newRow("button") << true << element(Role::button) << Field::unknown;
    }

    void field()
    {
        QFETCH(bool, accessibility);
        QFETCH(FocusedElement, reading);
        QFETCH(Field, expected);
        QCOMPARE(FinalPeriod::field(accessibility, reading), expected);
    }

    // A caret or selection rectangle is preferred, and the element's frame is the fallback. The
    // rows pass a primary height of 1080, and y is turned around as 1080 - (y + height).
    void typingSpot_data()
    {
        QTest::addColumn<FocusedElement>("reading");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<OptionalSpot>("expected");
        const auto caret = TypingSpot::Kind::caret;
        const auto field = TypingSpot::Kind::field;

        FocusedElement afterWord = element(Role::text, true);
        afterWord.selectionStart = 4;
        afterWord.characterBefore = u"d"_qs;
        afterWord.characterBeforeBounds = QRect(100, 200, 8, 14);
        afterWord.frame = QRect(10, 190, 400, 30);
        // The caret stands at the right edge of the character before it: x = 100 + 8 = 108, y =
        // 1080 - (200 + 14) = 866, one unit wide.
        QTest::newRow("caret after a character") << afterWord << 1.0 << OptionalSpot(TypingSpot{QRectF(108, 866, 1, 14), caret});
        // The reading is divided by the scale before it is flipped, and the height 1080 is not: x
        // = 108 / 2 = 54, y = 1080 - 214 / 2 = 973. The caret's width shrinks to 0.5 too.
        QTest::newRow("caret on a doubled screen") << afterWord << 2.0 << OptionalSpot(TypingSpot{QRectF(54, 973, 0.5, 7), caret});

        FocusedElement selected = afterWord;
        selected.selectionLength = 3;
        // A selection replaces the character's rectangle and keeps its full width: y = 1080 - (300
        // + 16) = 764.
        selected.selectionBounds = QRect(50, 300, 40, 16);
        QTest::newRow("selection") << selected << 1.0 << OptionalSpot(TypingSpot{QRectF(50, 764, 40, 16), caret});

        FocusedElement flat = afterWord;
        // A height of 1 is no usable caret, so the frame takes over: y = 1080 - (190 + 30) = 860,
        // and the kind changes to field.
        flat.characterBeforeBounds = QRect(100, 200, 8, 1);
        QTest::newRow("caret of height 1 gives the field") << flat << 1.0 << OptionalSpot(TypingSpot{QRectF(10, 860, 400, 30), field});

        FocusedElement atOrigin = afterWord;
        atOrigin.selectionStart = 0;
        atOrigin.characterBefore.reset();
        atOrigin.characterBeforeBounds.reset();
        // At the start of the text the caret would come from the character after it. A rectangle
        // at (0, 0) is treated as no position, though its size is plausible.
        atOrigin.characterAtBounds = QRect(0, 0, 8, 14);
        QTest::newRow("caret at (0, 0) gives the field") << atOrigin << 1.0 << OptionalSpot(TypingSpot{QRectF(10, 860, 400, 30), field});

        FocusedElement afterBreak = afterWord;
        // The line break still has bounds on the previous line. The left edge of the next
        // character gives the right line: x = 12, y = 1080 - (214 + 14) = 852.
        afterBreak.characterBefore = u"\n"_qs;
        afterBreak.characterAtBounds = QRect(12, 214, 8, 14);
        QTest::newRow("after a line break, the next character") << afterBreak << 1.0 << OptionalSpot(TypingSpot{QRectF(12, 852, 1, 14), caret});

        FocusedElement noCaret = element(Role::button);
        // A frame needs more than 4 in both directions. 5 × 5 just passes, and the two rows that
        // follow fail on one side each, which leaves no spot at all.
        noCaret.frame = QRect(10, 20, 5, 5);
        QTest::newRow("no caret, 5 × 5 frame") << noCaret << 1.0 << OptionalSpot(TypingSpot{QRectF(10, 1055, 5, 5), field});
        FocusedElement thin = noCaret;
        thin.frame = QRect(10, 20, 4, 100);
        QTest::newRow("frame 4 wide") << thin << 1.0 << OptionalSpot();
        FocusedElement low = noCaret;
        low.frame = QRect(10, 20, 100, 4);
        QTest::newRow("frame 4 high") << low << 1.0 << OptionalSpot();
        QTest::newRow("nothing focused") << FocusedElement() << 1.0 << OptionalSpot();
    }

    void typingSpot()
    {
        QFETCH(FocusedElement, reading);
        QFETCH(qreal, scale);
        QFETCH(OptionalSpot, expected);
        QCOMPARE(TypingSpot::fromElement(reading, 1080, scale), expected);
    }

    // The flip is primaryHeight - y - height with x and size unchanged: 1080 - 20 - 40 = 1020.
    // Input it can't use gives an empty optional, not a clamped rectangle.
    void cocoaRect_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<qreal>("primaryHeight");
        QTest::addColumn<OptionalRect>("expected");
        // Comparisons with a NaN are false, so a test for negative sizes lets it through;
        // finiteness has to be checked separately.
        const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
        const qreal inf = std::numeric_limits<qreal>::infinity();
        QTest::newRow("converted") << QRectF(10, 20, 30, 40) << 1080.0 << OptionalRect(QRectF(10, 1020, 30, 40));
        // A negative y lies above the primary screen and is valid: 1080 + 500 - 20 = 1560, higher
        // than the primary height.
        QTest::newRow("screen above the primary one") << QRectF(100, -500, 10, 20) << 1080.0 << OptionalRect(QRectF(100, 1560, 10, 20));
        QTest::newRow("no primary screen") << QRectF(10, 20, 30, 40) << 0.0 << OptionalRect();
        QTest::newRow("negative primary height") << QRectF(10, 20, 30, 40) << -1.0 << OptionalRect();
        QTest::newRow("x not a number") << QRectF(nan, 20, 30, 40) << 1080.0 << OptionalRect();
        QTest::newRow("y infinite") << QRectF(10, inf, 30, 40) << 1080.0 << OptionalRect();
        QTest::newRow("negative height") << QRectF(10, 20, 30, -1) << 1080.0 << OptionalRect();
        QTest::newRow("height not a number") << QRectF(10, 20, 30, nan) << 1080.0 << OptionalRect();
    }

    void cocoaRect()
    {
        QFETCH(QRectF, rect);
        QFETCH(qreal, primaryHeight);
        QFETCH(OptionalRect, expected);
        QCOMPARE(TypingSpot::cocoaRect(rect, primaryHeight), expected);
    }

    // The expected points are the lower left corner of a 120 × 36 pill. It goes below the spot
    // first, then above, then near the bottom of the screen, and is kept 8 from the edges.
    void placement_data()
    {
        QTest::addColumn<TypingSpot>("spot");
        QTest::addColumn<QRectF>("visible");
        QTest::addColumn<QPointF>("expected");
        const QRectF screen(0, 0, 1920, 1050);
        const auto caret = TypingSpot::Kind::caret;
        const auto field = TypingSpot::Kind::field;
        // The pill starts 12 left of the caret and leaves a gap of 10: x = 500 - 12 = 488, y = 600
        // - 10 - 36 = 554.
        QTest::newRow("below a caret") << TypingSpot{QRectF(500, 600, 1, 20), caret} << screen << QPointF(488, 554);
        // Below would be 30 - 46 = -16, off the screen, so it goes above: 30 + 20 + 10 = 60.
        QTest::newRow("above a caret near the bottom") << TypingSpot{QRectF(500, 30, 1, 20), caret} << screen << QPointF(488, 60);
        // Below gives -6, and above gives 70 with a top at 106 on a screen 100 high. The fallback
        // is 48 above the bottom, with x still taken from the caret.
        QTest::newRow("neither fits: near the bottom") << TypingSpot{QRectF(500, 40, 1, 20), caret} << QRectF(0, 0, 1920, 100) << QPointF(488, 48);
        // A field taller than 160 takes the pill inside, 16 from its lower left corner. At exactly
        // 160 it goes below instead, as a later row shows.
        QTest::newRow("inside a field 161 tall") << TypingSpot{QRectF(300, 200, 400, 161), field} << screen << QPointF(316, 216);
        // -10 + 16 = 6 is too close to the bottom edge and is raised to 8.
        QTest::newRow("inside a tall field, kept above the bottom") << TypingSpot{QRectF(300, -10, 400, 161), field} << screen << QPointF(316, 8);
        QTest::newRow("below a field exactly 160 tall") << TypingSpot{QRectF(300, 400, 400, 160), field} << screen << QPointF(288, 354);
        // Height alone does not choose the inside position; the kind must be field as well.
        QTest::newRow("a caret 161 tall is not a field") << TypingSpot{QRectF(300, 400, 1, 161), caret} << screen << QPointF(288, 354);
        // 1900 - 12 = 1888 would run off the screen, so x stops at 1920 - 120 - 8 = 1792.
        QTest::newRow("near the right edge") << TypingSpot{QRectF(1900, 600, 1, 20), caret} << screen << QPointF(1792, 554);
        QTest::newRow("near the left edge") << TypingSpot{QRectF(5, 600, 1, 20), caret} << screen << QPointF(8, 554);
        QTest::newRow("secondary screen") << TypingSpot{QRectF(2000, 500, 1, 20), caret} << QRectF(1920, 0, 1280, 1000) << QPointF(1988, 454);
        // The limits cross here: the left one is 8 and the right one 100 - 120 - 8 = -28. The
        // right limit is applied last and wins, so swapping the two steps would give 8.
        QTest::newRow("screen narrower than the pill") << TypingSpot{QRectF(50, 600, 1, 20), caret} << QRectF(0, 0, 100, 1050) << QPointF(-28, 554);
    }

    void placement()
    {
        QFETCH(TypingSpot, spot);
        QFETCH(QRectF, visible);
        QFETCH(QPointF, expected);
        QCOMPARE(IndicatorPlacement::origin(spot, QSizeF(120, 36), visible), expected);
    }

    void bottomCenter()
    {
        // x = (1920 - 120) / 2 = 900. The second screen adds its own origin: 1920 + (1280 - 120) /
        // 2 = 2500 and 100 + 48 = 148.
        QCOMPARE(IndicatorPlacement::bottomCenter(QSizeF(120, 36), QRectF(0, 0, 1920, 1050)), QPointF(900, 48));
        QCOMPARE(IndicatorPlacement::bottomCenter(QSizeF(120, 36), QRectF(1920, 100, 1280, 900)), QPointF(2500, 148));
    }

    void conversionToQtIsItsOwnInverse()
    {
        const QRectF rect(100, 200, 30, 40);
        // One flip gives y = 1080 - 200 - 40 = 840, and the second gives 1080 - 840 - 40 = 200
        // again, so one function serves both directions.
        QCOMPARE(TypingSpot::flipped(TypingSpot::flipped(rect, 1080), 1080), rect);
        // Qt wants the upper left corner with y growing downwards, so the pill's height is
        // subtracted too: 1080 - 554 - 36 = 490.
        QCOMPARE(IndicatorPlacement::qtTopLeft(QPointF(488, 554), QSizeF(120, 36), 1080), QPointF(488, 490));
    }
};

// The class with Q_OBJECT is defined in this source file, so the generated .moc has to be included
// after it.
WENDLOW_TEST_MAIN(RulesTest)
#include "tst_Rules.moc"
