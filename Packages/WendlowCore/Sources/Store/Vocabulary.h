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
void remove(ExactFix *fix, ModelContext &context);
void remove(NameTerm *term, ModelContext &context);
// Adds the product name and its starter fix once per user defaults.
void seedStarterExamples(ModelContext &context);
// Heard forms of the product name, for the starter fix.
QString starterVariants();

} // namespace Vocabulary
