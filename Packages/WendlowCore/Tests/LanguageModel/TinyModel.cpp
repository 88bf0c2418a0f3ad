/*
 * Finds the tiny model and its reference outputs in the source tree, reads them for the tests and
 * makes copies that can be altered. The paths are fixed at build time through WENDLOW_SOURCE_DIR.
 * reference() parses its JSON file anew on each call, and tokenCount() and prompts() both go
 * through it, so keep a result rather than ask for it in a loop.
 */
#include "TinyModel.h"

#include "LanguageModel/ChatTemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace TinyModel {

QString dataFolder()
{
    return QStringLiteral(WENDLOW_SOURCE_DIR "/Packages/WendlowCore/Tests/LanguageModel/data");
}

QString folder()
{
    return dataFolder() + QStringLiteral("/tiny-qwen3");
}

// Hashes the raw bytes, so a change of line endings alone gives another id.
QByteArray chatTemplateBlob()
{
    QFile file(folder() + QStringLiteral("/chat_template.jinja"));
    file.open(QIODevice::ReadOnly);
    return ChatTemplate::gitBlobId(file.readAll());
}

QJsonObject reference()
{
    QFile file(dataFolder() + QStringLiteral("/tiny-qwen3-reference.json"));
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

int tokenCount()
{
    return reference().value(QLatin1String("token_count")).toInt();
}

// A missing key reads as an empty array, so it leaves an empty vector in the Prompt rather than an
// error.
std::vector<Prompt> prompts()
{
    std::vector<Prompt> result;
    for (const QJsonValue &value : reference().value(QLatin1String("prompts")).toArray()) {
        const QJsonObject object = value.toObject();
        Prompt prompt;
        for (const QJsonValue &id : object.value(QLatin1String("ids")).toArray())
            prompt.ids.push_back(id.toInt());
        for (const QJsonValue &row : object.value(QLatin1String("logits")).toArray()) {
            std::vector<double> values;
            for (const QJsonValue &v : row.toArray())
                values.push_back(v.toDouble());
            prompt.logits.push_back(std::move(values));
        }
        for (const QJsonValue &id : object.value(QLatin1String("greedy")).toArray())
            prompt.greedy.push_back(id.toInt());
        result.push_back(std::move(prompt));
    }
    return result;
}

// Takes only the files directly in the folder. QFile::copy never overwrites, so names already in
// target keep their old content.
void copyTo(const QString &target)
{
    QDir().mkpath(target);
    const QDir source(folder());
    for (const QString &name : source.entryList(QDir::Files))
        QFile::copy(source.filePath(name), QDir(target).filePath(name));
}

void editHeader(const QString &safetensorsPath, const std::function<void(QByteArray &)> &edit)
{
    QFile file(safetensorsPath);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    file.close();
    // The file opens with the header length in 8 little-endian bytes. Reading from the last one
    // down, 2C 01 and six zeros give 1, then 1 * 256 + 44 = 300.
    quint64 length = 0;
    for (int i = 7; i >= 0; --i)
        length = (length << 8) | static_cast<unsigned char>(bytes[i]);
    QByteArray header = bytes.mid(8, static_cast<qsizetype>(length));
    const QByteArray data = bytes.mid(8 + static_cast<qsizetype>(length));
    edit(header);
    // The length must match the edited header. Tensor offsets count from the end of the header, so
    // the data may move with it.
    QByteArray out(8, '\0');
    quint64 newLength = static_cast<quint64>(header.size());
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<char>((newLength >> (8 * i)) & 0xFF);
    out += header;
    out += data;
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(out);
}

} // namespace TinyModel
