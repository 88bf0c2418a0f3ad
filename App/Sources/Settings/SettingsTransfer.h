#pragma once

#include "HotkeyKit/Hotkey.h"
#include "HotkeyKit/HotkeyMode.h"
#include "HotkeyKit/ModifierSet.h"
#include "SpeechKit/SpeechModel.h"
#include "Store/KeepHistory.h"
#include "Store/WendlowSettingsFile.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Cleanup;
class HotkeyController;
class ModelContext;
class QWidget;

// Moves the settings and the vocabulary to another computer through one settings file: export
// builds it from the current settings and the store and writes it where the user chooses;
// import reads a chosen file through the file's own checks and applies what it carries in a
// fixed order, and says in words what it did. A shorter history lifetime is never applied here:
// it comes back to the caller, which asks first. Nothing is downloaded, removed or swept.
// Main thread; the panels are modal.
namespace SettingsTransfer {

struct Outcome
{
    // The summary and then the notes, one per line; or the one failure sentence.
    QString message;
    // A lifetime from the file that keeps less than the current one, not stored.
    std::optional<KeepHistory> pendingRetention;
};

// What export and import read and change besides the user defaults.
struct Parts
{
    ModelContext &context;
    HotkeyController &hotkeys;
    Cleanup &cleanup;
    // Whether a speech model's files are on disk; empty: SpeechModel::isDownloaded.
    std::function<bool(SpeechModel)> isDownloaded = {};
};

// The save panel, then exportTo; none when the user cancelled.
std::optional<QString> exportFile(QWidget *parent, const Parts &parts);
// The open panel, then importFrom; none when the user cancelled.
std::optional<Outcome> importFile(QWidget *parent, const Parts &parts);

// Writes the current settings to the path; the sentence to show.
QString exportTo(const QString &path, const Parts &parts);
// Reads the file at the path (regular files only, bounded) and applies it.
Outcome importFrom(const QString &path, const Parts &parts);

WendlowSettingsFile makeFile(const Parts &parts);
Outcome apply(const WendlowSettingsFile &file, const Parts &parts);

// The hotkey block of the saved hotkey and mode; of any hotkey and mode.
WendlowSettingsFile::Hotkey exportHotkey();
WendlowSettingsFile::Hotkey exportHotkey(const Hotkey &hotkey, HotkeyMode mode);
// The hotkey a block describes; none when it describes none this computer can hold. The exact
// macOS description of the codes wins when its kind is known.
std::optional<Hotkey> importHotkey(const WendlowSettingsFile::Hotkey &block);
// "ctrl", "alt", "shift", "super", in that order, each when present.
QStringList portable(ModifierSet modifiers);
// The macOS modifier-flag bit of a modifier key, as settings files carry it.
quint64 flag(ModifierKey key);
// The flag bits of control, option, shift and command.
quint64 flags(ModifierSet modifiers);

// A label from a file as it may be shown: hidden characters removed (HiddenCharacters),
// at most labelLimit characters (a longer one ends in "…").
QString shownLabel(const QString &label);
inline constexpr int labelLimit = 80;

// Counts of added records; none when the store could not count them.
QString importSummary(std::optional<qsizetype> addedHints, std::optional<qsizetype> addedFixes, bool hotkeyApplied);

QString exportPanelTitle();
QString importPanelTitle();
QString fileFilter();
QString savedText(const QString &fileName);
QString saveFailedText(const QString &description);
QString cannotOpenText();
QString hotkeyNoMatchText(const QString &label);
QString termsLeftOutText(qsizetype count);
QString emptyFixesText(qsizetype count);
QString vocabularyNotSavedText();
QString shorterHistoryText(KeepHistory keep);
QString cleanupCannotRunText();
QString cleanupNotInstalledText();
QString speechModelMissingText(SpeechModel model);

} // namespace SettingsTransfer
