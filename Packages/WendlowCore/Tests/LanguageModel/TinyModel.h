#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <vector>

// The committed tiny Qwen3 model (data/tiny-qwen3, made by make_tiny_model.py) and the outputs
// of its float64 reference forward pass.
namespace TinyModel {

QString dataFolder();
QString folder();
QByteArray chatTemplateBlob();

struct Prompt
{
    std::vector<int> ids;
    std::vector<std::vector<double>> logits; // every position
    std::vector<int> greedy;                 // up to 12 new ids, ending with a stop id when reached
};

std::vector<Prompt> prompts();
int tokenCount();
QJsonObject reference();

// Copies the tiny model into target (a fresh folder) so a test may damage it.
void copyTo(const QString &target);
// Rewrites the JSON header of a safetensors file through edit, keeping the data as it is.
void editHeader(const QString &safetensorsPath, const std::function<void(QByteArray &)> &edit);

} // namespace TinyModel
