#pragma once

#include <QString>

#include <optional>

class ExactFix;
class ModelContext;
class NameTerm;

// Adding, removing and seeding names and terms and exact fixes, with the duplicate checks.
// Main thread; refusals come back as the message to show.
namespace Vocabulary {

inline const QString seededKey = QStringLiteral("starterVocabularySeeded");

// Adds every comma-separated part not yet stored (compared without regard to case).
std::optional<QString> addTerms(const QString &text, ModelContext &context);
// Adds one fix unless one of its heard forms already has a fix.
std::optional<QString> addFix(const QString &wrong, const QString &replacement, ModelContext &context);
// Puts a fix in place of one that is stored: the old record goes and the new one comes in one
// save, and only when the new one is accepted. A refusal (a heard form that another fix has,
// or nothing left to match) comes back as the message and leaves the old fix as it was.
std::optional<QString> changeFix(ExactFix *fix, const QString &wrong, const QString &replacement,
                                 ModelContext &context);
// The same for a name or term: its text may hold several names; when any of them is stored
// already (or repeated), none is added and the old entry stays.
std::optional<QString> changeTerm(NameTerm *term, const QString &text, ModelContext &context);
void remove(ExactFix *fix, ModelContext &context);
void remove(NameTerm *term, ModelContext &context);
// Adds the product name and its starter fix once per user defaults.
void seedStarterExamples(ModelContext &context);
// Heard forms of the product name, for the starter fix.
QString starterVariants();

QString fixTakenMessage(const QString &form);
QString termsTakenMessage(const QStringList &terms);
// A change to nothing but commas and blanks.
QString emptyFixMessage();
QString emptyTermMessage();

} // namespace Vocabulary
