#pragma once

#include <QByteArray>
#include <QString>

// The model folder's chat_template.jinja is not interpreted: the prompt is laid out by
// ChatPrompt, which matches one known template. A folder is accepted only when its template
// file is exactly that one, identified by its git blob id.
namespace ChatTemplate {

// Git blob id of the chat template of Qwen3-4B-Instruct-2507 (4040 bytes).
extern const char pinnedGitBlob[];

// SHA-1 of "blob <size>\0" followed by the content, as 40 lower-case hexadecimal digits.
QByteArray gitBlobId(const QByteArray &content);

// Reads the template file and compares its blob id with the expected one; on failure sets
// *error to a short reason.
bool check(const QString &path, QString *error, const QByteArray &expectedGitBlob = QByteArray(pinnedGitBlob));

} // namespace ChatTemplate
