/*
 * Carries the settings between computers in one file. Export collects the current values in
 * makeFile and writes them; import reads the file as a whole and hands it to apply, which goes
 * through the settings one by one. A part the file lacks leaves that setting alone, and a part
 * that can't be taken over becomes a note, so one failure doesn't stop the rest. The notes and a
 * summary form the text of the Outcome. A shorter history lifetime is not applied but returned in
 * it, since it would delete dictations.
 */
#include "Settings/SettingsTransfer.h"

#include "CleanupKit/Cleanup.h"
#include "HotkeyKit/HotkeyController.h"
#include "HotkeyKit/KeyNames.h"
#include "Services/AppAppearance.h"
#include "Services/FloatingButtonControl.h"
#include "Session/SoundStyle.h"
#include "Store/Defaults.h"
#include "Store/ExactFix.h"
#include "Store/ModelContext.h"
#include "Store/NameTerm.h"
#include "Store/VocabularyBatch.h"
#include "Surfaces/FilePanel.h"
#include "TextKit/AppVersion.h"
#include "TextKit/Fillers.h"
#include "Utils/Clock.h"
#include "Utils/HiddenCharacters.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace SettingsTransfer {

namespace {

// One bit for each modifier, as in the macOS event flags, so that a set is a sum of bits and each
// can be tested alone. These values go into files: changing one would misread the files already
// written.
constexpr quint64 shiftFlag = 1u << 17;
constexpr quint64 controlFlag = 1u << 18;
constexpr quint64 optionFlag = 1u << 19;
constexpr quint64 commandFlag = 1u << 20;
constexpr quint64 functionFlag = 1u << 23;

// Two sets of names: the first three are the kinds of the portable description, the last three
// those of the macOS codes beside it. importHotkey compares with both, so they have to stay as
// they are in files.
const QString modifierKind = QStringLiteral("modifier");
const QString comboKind = QStringLiteral("combo");
const QString mouseKind = QStringLiteral("mouse");
const QString modifierOnlyCode = QStringLiteral("modifierOnly");
const QString keyCode = QStringLiteral("key");
const QString mouseButtonCode = QStringLiteral("mouseButton");

// A check given in the parts replaces the model's own look at the disk.
bool filesOnDisk(const Parts &parts, SpeechModel model)
{
    return parts.isDownloaded ? parts.isDownloaded(model) : model.isDownloaded();
}

std::optional<QString> rawName(std::optional<SoundStyle> style)
{
    return style ? std::optional(style->rawValue()) : std::nullopt;
}

// A missing name and one that no style has both give none.
std::optional<SoundStyle> styleNamed(const std::optional<QString> &raw)
{
    return raw ? SoundStyle::fromRawValue(*raw) : std::nullopt;
}

struct Counts
{
    std::optional<qsizetype> hints;
    std::optional<qsizetype> fixes;
};

Counts count(ModelContext &context)
{
    return {context.count<NameTerm>(), context.count<ExactFix>()};
}

// Unknown if either count is, which is not the same as zero. From 12 to 15 entries gives 3; a
// store that shrank from 12 to 10 gives 0, not a negative number.
std::optional<qsizetype> added(std::optional<qsizetype> before, std::optional<qsizetype> after)
{
    if (!before || !after)
        return std::nullopt;
    return std::max<qsizetype>(0, *after - *before);
}

// A name or a heard form is one line of words: a tab in one from a file is a space, and so is
// each line break (the mandatory breaks of Unicode: line feed, carriage return, CR LF as one,
// vertical tab, form feed, next line, and the line and paragraph separators).
QString oneLine(QString text)
{
    // CR LF stands first among the alternatives, so the pair is matched as one: "a\r\nb" becomes
    // "a b" with a single space.
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|[\\t\\n\\x{0B}\\f\\r\\x{85}\\x{2028}\\x{2029}]"));
    return text.replace(breaks, QStringLiteral(" "));
}

QString countedPart(qsizetype n, const QString &one, const QString &many)
{
    return n == 1 ? QStringLiteral("1 ") + one : QString::number(n) + QLatin1Char(' ') + many;
}

} // namespace

// Left and right share a flag, so the flag alone can't tell the side; the key code exported beside
// it does.
quint64 flag(ModifierKey key)
{
    switch (key) {
    case ModifierKey::leftOption:
    case ModifierKey::rightOption:
        return optionFlag;
    case ModifierKey::leftCommand:
    case ModifierKey::rightCommand:
        return commandFlag;
    case ModifierKey::leftControl:
    case ModifierKey::rightControl:
        return controlFlag;
    case ModifierKey::leftShift:
    case ModifierKey::rightShift:
        return shiftFlag;
    case ModifierKey::function:
        return functionFlag;
    }
    return 0;
}

// Control with shift, for example, gives 0x40000 | 0x20000 = 0x60000. The function key has no part
// here: its flag is written only when it is the hotkey by itself.
quint64 flags(ModifierSet modifiers)
{
    quint64 sum = 0;
    if (modifiers.contains(ModifierSet::control))
        sum |= controlFlag;
    if (modifiers.contains(ModifierSet::option))
        sum |= optionFlag;
    if (modifiers.contains(ModifierSet::shift))
        sum |= shiftFlag;
    if (modifiers.contains(ModifierSet::command))
        sum |= commandFlag;
    return sum;
}

// The order is fixed, so the same set is always written as the same list.
QStringList portable(ModifierSet modifiers)
{
    QStringList names;
    if (modifiers.contains(ModifierSet::control))
        names << QStringLiteral("ctrl");
    if (modifiers.contains(ModifierSet::option))
        names << QStringLiteral("alt");
    if (modifiers.contains(ModifierSet::shift))
        names << QStringLiteral("shift");
    if (modifiers.contains(ModifierSet::command))
        names << QStringLiteral("super");
    return names;
}

// Describes the hotkey twice: by portable names, and by codes with flags. importHotkey tries the
// codes first. The modifiers start as an empty list, and only a key combination fills it.
WendlowSettingsFile::Hotkey exportHotkey(const Hotkey &hotkey, HotkeyMode mode)
{
    WendlowSettingsFile::Hotkey block;
    block.mode = mode.rawValue();
    block.label = hotkey.displayName();
    block.modifiers = QStringList();
    WendlowSettingsFile::MacHotkey codes;
    switch (hotkey.kind()) {
    case Hotkey::Kind::modifier:
        block.kind = modifierKind;
        block.key = hotkey.modifierKey().portableName();
        codes = {modifierOnlyCode, hotkey.modifierKey().keyCode(), flag(hotkey.modifierKey())};
        break;
    case Hotkey::Kind::key:
        block.kind = comboKind;
        block.key = KeyNames::name(hotkey.code());
        block.modifiers = portable(hotkey.modifiers());
        codes = {keyCode, hotkey.code(), flags(hotkey.modifiers())};
        break;
    case Hotkey::Kind::mouseButton:
        block.kind = mouseKind;
        block.key = QStringLiteral("button-") + QString::number(hotkey.button());
        // A button has no modifiers, and its number takes the place of the key code. Button 3 is
        // written as "button-3" and as code 3.
        codes = {mouseButtonCode, quint16(hotkey.button()), 0};
        break;
    }
    block.macos = codes;
    return block;
}

WendlowSettingsFile::Hotkey exportHotkey()
{
    const auto [hotkey, mode] = HotkeyController::savedHotkey();
    return exportHotkey(hotkey, mode);
}

// Reads the codes first and turns to the portable names only if there are no codes or their kind
// is unknown. Codes of the modifier kind with an unknown key end the search with none, without a
// look at the names. A key combination is read from its codes alone. The result is only a readable
// hotkey: whether it may be used is asked in apply.
std::optional<Hotkey> importHotkey(const WendlowSettingsFile::Hotkey &block)
{
    if (const auto &codes = block.macos) {
        if (codes->kind == modifierOnlyCode) {
            const auto key = ModifierKey::fromKeyCode(codes->keyCode);
            return key ? std::optional(Hotkey::modifier(*key)) : std::nullopt;
        }
        if (codes->kind == keyCode) {
            ModifierSet modifiers;
            // Each flag is tested alone, so other bits in the file's number, the function key's
            // among them, are ignored.
            if (codes->modifierFlags & controlFlag)
                modifiers |= ModifierSet::control;
            if (codes->modifierFlags & optionFlag)
                modifiers |= ModifierSet::option;
            if (codes->modifierFlags & shiftFlag)
                modifiers |= ModifierSet::shift;
            if (codes->modifierFlags & commandFlag)
                modifiers |= ModifierSet::command;
            return Hotkey::key(codes->keyCode, modifiers);
        }
        if (codes->kind == mouseButtonCode)
            return Hotkey::mouseButton(codes->keyCode);
    }
    if (block.kind == modifierKind) {
        const auto key = ModifierKey::fromPortableName(block.key);
        return key ? std::optional(Hotkey::modifier(*key)) : std::nullopt;
    }
    if (block.kind == mouseKind) {
        // The pattern asks for ASCII digits with at most a sign, as toInt by itself would also
        // accept spaces around the number. toInt in turn refuses a number too large for an int.
        // "button-4" gives 4, "button-4 " none.
        static const QRegularExpression number(QStringLiteral("\\A[+-]?[0-9]+\\z"));
        const QString rest = QString(block.key).remove(QStringLiteral("button-"));
        bool ok = false;
        const int button = rest.toInt(&ok);
        if (!number.match(rest).hasMatch() || !ok)
            return std::nullopt;
        return Hotkey::mouseButton(button);
    }
    return std::nullopt;
}

// Shortens a label from a file to at most labelLimit characters as the reader counts them, the
// ellipsis included.
QString shownLabel(const QString &label)
{
    // Hidden characters go first, so that they neither count towards the limit nor reach the
    // message.
    const QString text = HiddenCharacters::removed(label);
    // size() counts UTF-16 units, and a visible character has at least one. A text that fits by
    // this count fits by the other too, and needs no search for boundaries.
    if (text.size() <= labelLimit)
        return text;
    // Ends of the first characters, as the reader sees them (a letter with its marks is one).
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // Collects one end more than the limit, just enough to know that the text is too long.
    QList<qsizetype> ends;
    while (ends.size() <= labelLimit && finder.toNextBoundary() > 0)
        ends.append(finder.position());
    if (ends.size() <= labelLimit)
        return text;
    // Entry labelLimit - 2 is the end of character number labelLimit - 1, which leaves room for
    // the ellipsis. With a limit of 5, ends.at(3) closes the fourth character and the ellipsis is
    // the fifth.
    return text.left(ends.at(labelLimit - 2)) + QStringLiteral("…");
}

// Two new names and one fix read "New: 2 names and terms, 1 exact fix." If either count is
// unknown, neither is shown.
QString importSummary(std::optional<qsizetype> addedHints, std::optional<qsizetype> addedFixes, bool hotkeyApplied)
{
    const QString closing = hotkeyApplied ? QStringLiteral("Your hotkey and other settings now match the file.")
                                          : QStringLiteral("Your other settings now match the file.");
    if (!addedHints || !addedFixes)
        return QStringLiteral("Imported. Wendlow couldn’t count what’s new in your vocabulary. ") + closing;
    QStringList parts;
    if (*addedHints > 0)
        parts << countedPart(*addedHints, QStringLiteral("name or term"), QStringLiteral("names and terms"));
    if (*addedFixes > 0)
        parts << countedPart(*addedFixes, QStringLiteral("exact fix"), QStringLiteral("exact fixes"));
    if (parts.isEmpty())
        return QStringLiteral("Imported. Your vocabulary already had everything in the file. ") + closing;
    return QStringLiteral("Imported. New: ") + parts.join(QStringLiteral(", ")) + QStringLiteral(". ") + closing;
}

// Takes the values in force, not only those the user has set: a floating button setting that was
// never stored is written as on. For cleanup, "enabled" says whether it is downloaded here.
WendlowSettingsFile makeFile(const Parts &parts)
{
    WendlowSettingsFile file;
    file.exportedAt = Clock::now();
    file.exportedFrom = WendlowSettingsFile::thisProgram(AppVersion::current().version);
    file.hotkey = exportHotkey();
    file.vocabulary = WendlowSettingsFile::vocabularyFrom(parts.context);
    file.cleanup = WendlowSettingsFile::Cleanup{parts.cleanup.isDownloaded(), Fillers::enabled()};
    file.speechModel = SpeechModel::chosen().rawValue();
    file.sounds = WendlowSettingsFile::Sounds{rawName(SoundStyle::current(SoundStyle::Moment::start)),
                                              rawName(SoundStyle::current(SoundStyle::Moment::stop))};
    file.floatingButton = Defaults::shared().boolValue(FloatingButtonControl::enabledKey).value_or(true);
    file.keepHistory = KeepHistory::current().id();
    file.appearance = AppAppearance::current().id();
    return file;
}

// Applies what the file has and gathers a note for the user wherever something is left out or
// needs a decision.
Outcome apply(const WendlowSettingsFile &file, const Parts &parts)
{
    QStringList notes;
    std::optional<KeepHistory> pending;

    bool hotkeyApplied = false;
    if (const auto &block = file.hotkey) {
        // The mode is taken over on its own, even if the key then turns out to have no match here.
        if (const auto mode = HotkeyMode::fromRawValue(block->mode))
            parts.hotkeys.setMode(*mode);
        const auto hotkey = importHotkey(*block);
        // A hotkey that can be read may still not be allowed; both cases leave the present one and
        // give the same note.
        if (hotkey && hotkey->isAllowed()) {
            parts.hotkeys.setHotkey(*hotkey);
            hotkeyApplied = true;
            // The same warning as recording that key gives, here and under the hotkey box.
            if (const auto warning = parts.hotkeys.shortcutWarning())
                notes << *warning;
        } else {
            notes << hotkeyNoMatchText(block->label);
        }
    }

    // Zero, not unknown: a file without vocabulary adds nothing, and the summary should not claim
    // that counting failed.
    std::optional<qsizetype> addedHints = 0, addedFixes = 0;
    if (const auto &vocabulary = file.vocabulary) {
        // What is new is measured as the store's growth from before the batch to after its save,
        // so entries that don't make the store larger aren't reported as new.
        const Counts before = count(parts.context);
        const QList<WendlowSettingsFile::Fix> fixes = vocabulary->fixes.value_or(QList<WendlowSettingsFile::Fix>());
        // One pass and one save for the whole file. The entry limit holds for the names as
        // they are after the hints are split at their commas, the fixes taken first.
        VocabularyBatch batch(parts.context);
        // With 120 fixes in the file, the terms may take maxEntries - 120 places. The max keeps
        // the limit from going below zero when the fixes alone exceed it.
        batch.limitTerms(std::max<qsizetype>(0, WendlowSettingsFile::maxEntries - fixes.size()));
        for (const QString &hint : vocabulary->hints.value_or(QStringList()))
            batch.addTerms(oneLine(hint));
        // Only the heard side is put on one line; the written side is passed on as the file has
        // it, line breaks included.
        for (const WendlowSettingsFile::Fix &fix : fixes)
            batch.addFix(oneLine(fix.heard), fix.written);
        const bool saved = batch.save();
        const Counts after = count(parts.context);
        addedHints = added(before.hints, after.hints);
        addedFixes = added(before.fixes, after.fixes);
        if (batch.termsLeftOut() > 0)
            notes << termsLeftOutText(batch.termsLeftOut());
        if (batch.emptyFixes() > 0)
            notes << emptyFixesText(batch.emptyFixes());
        // A failed save doesn't end the import: the counts are still reported, and the settings
        // below are still applied.
        if (!saved)
            notes << vocabularyNotSavedText();
    }

    if (const auto &sounds = file.sounds) {
        const auto start = styleNamed(sounds->start);
        const auto stop = styleNamed(sounds->stop);
        // The last argument is true when the two differ, which includes one being named and the
        // other not.
        SoundStyle::apply(start, stop, start != stop);
    }

    if (file.floatingButton)
        Defaults::shared().setBool(FloatingButtonControl::enabledKey, *file.floatingButton);

    if (const auto keep = KeepHistory::fromRaw(file.keepHistory.value_or(QString()))) {
        // Only a lifetime that keeps less is held back. It goes out as pending, for the caller to
        // put to the user; an equal or longer one deletes nothing more and is stored at once.
        if (keep->keepsLess(KeepHistory::current())) {
            notes << shorterHistoryText(*keep);
            pending = keep;
        } else {
            KeepHistory::setCurrent(*keep);
        }
    }

    if (const auto appearance = AppAppearance::fromRaw(file.appearance.value_or(QString())))
        AppAppearance::setCurrent(*appearance);

    if (const auto &cleanup = file.cleanup) {
        if (cleanup->removeFillers)
            Fillers::setEnabled(*cleanup->removeFillers);
        // The import never turns cleanup on. It only explains why it is missing: a description of
        // why it is unavailable means it can't run here, an empty one that it just isn't
        // installed.
        if (cleanup->enabled.value_or(false) && !parts.cleanup.isDownloaded())
            notes << (parts.cleanup.unavailableDescription().isEmpty() ? cleanupNotInstalledText() : cleanupCannotRunText());
    }

    if (const auto model = SpeechModel::fromRawValue(file.speechModel.value_or(QString()))) {
        // A model is chosen only if its files are here; otherwise the present one stays and the
        // note says which to download.
        if (filesOnDisk(parts, *model))
            SpeechModel::setChosen(*model);
        else
            notes << speechModelMissingText(*model);
    }

    // Goes in front at the end, because only now are the counts and the fate of the hotkey known.
    notes.prepend(importSummary(addedHints, addedFixes, hotkeyApplied));
    return Outcome{notes.join(QLatin1Char('\n')), pending};
}

// Success and failure both come back as a sentence to show. The one for success names the file
// without its folder.
QString exportTo(const QString &path, const Parts &parts)
{
    QString error;
    if (!makeFile(parts).writeTo(path, &error))
        return saveFailedText(error);
    return savedText(QFileInfo(path).fileName());
}

// Nothing is applied unless the whole file could be read. A result with neither an error nor a
// file gets the general message.
Outcome importFrom(const QString &path, const Parts &parts)
{
    const WendlowSettingsFile::ReadResult read = WendlowSettingsFile::readFile(path);
    if (read.error)
        return Outcome{WendlowSettingsFile::message(*read.error), std::nullopt};
    if (!read.file)
        return Outcome{cannotOpenText(), std::nullopt};
    return apply(*read.file, parts);
}

// None means that the user cancelled and there is nothing to report; a failed save returns a text.
std::optional<QString> exportFile(QWidget *parent, const Parts &parts)
{
    FilePanel::Request request;
    request.kind = FilePanel::Request::Kind::saveFile;
    request.panel = PanelFolders::Panel::exportSettings;
    request.title = exportPanelTitle();
    request.proposedName = WendlowSettingsFile::suggestedFileName;
    request.nameFilters = {fileFilter()};
    request.defaultSuffix = QStringLiteral("json");
    const QList<QUrl> chosen = FilePanel::run(parent, request);
    if (chosen.isEmpty())
        return std::nullopt;
    return exportTo(chosen.first().toLocalFile(), parts);
}

// As with the export, none stands for a cancelled panel, while an unreadable file gives an Outcome
// with its message.
std::optional<Outcome> importFile(QWidget *parent, const Parts &parts)
{
    FilePanel::Request request;
    request.kind = FilePanel::Request::Kind::openFile;
    request.panel = PanelFolders::Panel::importSettings;
    request.title = importPanelTitle();
    request.nameFilters = {fileFilter()};
    const QList<QUrl> chosen = FilePanel::run(parent, request);
    if (chosen.isEmpty())
        return std::nullopt;
    return importFrom(chosen.first().toLocalFile(), parts);
}

QString exportPanelTitle()
{
    return QStringLiteral("Export Wendlow Settings");
}

QString importPanelTitle()
{
    return QStringLiteral("Import Wendlow Settings");
}

QString fileFilter()
{
    return QStringLiteral("Wendlow settings (*.json)");
}

QString savedText(const QString &fileName)
{
    return QStringLiteral("Saved %1. Copy it to your other computer and choose Import there.").arg(fileName);
}

QString saveFailedText(const QString &description)
{
    return QStringLiteral("Couldn’t save the file: ") + description;
}

QString cannotOpenText()
{
    return QStringLiteral("Wendlow couldn’t open that file.");
}

// The label comes from the file, so it is cleaned and shortened before it is shown. If nothing
// visible is left, the sentence does without the brackets.
QString hotkeyNoMatchText(const QString &label)
{
    const QString shown = shownLabel(label);
    if (shown.trimmed().isEmpty())
        return QStringLiteral("Your hotkey has no match on this computer, so it wasn’t changed. Set it in Settings > Hotkey.");
    return QStringLiteral("Your hotkey (%1) has no match on this computer, so it wasn’t changed. Set it in Settings > Hotkey.")
        .arg(shown);
}

// The terms left out are the last ones because apply adds the hints in the file's order until the
// limit is reached.
QString termsLeftOutText(qsizetype count)
{
    const QString limit = QString::number(WendlowSettingsFile::maxEntries);
    if (count == 1)
        return QStringLiteral("1 name or term at the end of the file was left out: one import takes at most %1 "
                              "names, terms and exact fixes.")
            .arg(limit);
    return QStringLiteral("%1 names and terms at the end of the file were left out: one import takes at most %2 "
                          "names, terms and exact fixes.")
        .arg(QString::number(count), limit);
}

QString emptyFixesText(qsizetype count)
{
    if (count == 1)
        return QStringLiteral("1 exact fix in the file was left out because one of its sides is empty.");
    return QStringLiteral("%1 exact fixes in the file were left out because one of their sides is empty.")
        .arg(QString::number(count));
}

// Shown together with the summary, since the entries stay in use although the save failed.
QString vocabularyNotSavedText()
{
    return QStringLiteral("The imported vocabulary couldn’t be saved to disk yet. Wendlow keeps it and tries "
                          "again with your next change.");
}

QString shorterHistoryText(KeepHistory keep)
{
    return QStringLiteral("The file keeps history for less time (%1), which deletes older dictations here, so Wendlow asks first.")
        .arg(keep.label());
}

QString cleanupCannotRunText()
{
    return QStringLiteral("AI cleanup was on, but this computer can’t run it.");
}

QString cleanupNotInstalledText()
{
    return QStringLiteral("AI cleanup was on, but it isn’t installed here. Download it in Settings > AI cleanup if you want it.");
}

// Names the model by its display name, not by the raw value the file holds.
QString speechModelMissingText(SpeechModel model)
{
    return QStringLiteral("The other computer uses %1. Download it in Settings > Speech recognition to match.")
        .arg(model.displayName());
}

} // namespace SettingsTransfer
