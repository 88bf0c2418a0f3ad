#include "ModelConfig.h"

#include "LanguageModelError.h"
#include "QuantizedMatrix.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

[[noreturn]] void refuse(const QString &file, const QString &why)
{
    throw LanguageModelError(QStringLiteral("%1: %2").arg(file, why));
}

QJsonObject readObject(const QByteArray &json, const QString &file)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        refuse(file, QStringLiteral("not a JSON object"));
    return document.object();
}

int readInt(const QJsonObject &object, const char *key, int minimum, int maximum)
{
    const QJsonValue value = object.value(QLatin1String(key));
    const double number = value.toDouble(-1);
    if (!value.isDouble() || std::floor(number) != number || number < minimum || number > maximum)
        refuse(QStringLiteral("config.json"), QStringLiteral("“%1” is missing or out of range").arg(QLatin1String(key)));
    return static_cast<int>(number);
}

double readPositive(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    const double number = value.toDouble(-1);
    if (!value.isDouble() || !(number > 0) || !std::isfinite(number))
        refuse(QStringLiteral("config.json"), QStringLiteral("“%1” is missing or out of range").arg(QLatin1String(key)));
    return number;
}

// A key that may be absent or null, but when present must equal the one value we implement.
void requireOptional(const QJsonObject &object, const char *key, const QJsonValue &expected)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return;
    if (value != expected)
        refuse(QStringLiteral("config.json"), QStringLiteral("“%1” has a value this runtime does not implement").arg(QLatin1String(key)));
}

// One quantization setting: {"group_size": 64, "bits": 4, "mode": "affine"} is all we run.
void checkQuantization(const QJsonObject &settings, const QString &path)
{
    const QString where = path.isEmpty() ? QStringLiteral("“quantization”")
                                         : QStringLiteral("the quantization of %1").arg(path);
    const QJsonValue mode = settings.value(QLatin1String("mode"));
    if (!mode.isUndefined() && mode != QJsonValue(QLatin1String("affine")))
        refuse(QStringLiteral("config.json"), QStringLiteral("%1 uses a mode this runtime does not implement").arg(where));
    if (settings.value(QLatin1String("bits")) != QJsonValue(4))
        refuse(QStringLiteral("config.json"), QStringLiteral("%1 uses a bit width this runtime does not implement").arg(where));
    if (settings.value(QLatin1String("group_size")) != QJsonValue(64))
        refuse(QStringLiteral("config.json"), QStringLiteral("%1 uses a group size this runtime does not implement").arg(where));
}

void readQuantization(const QJsonObject &config)
{
    const QJsonValue value = config.value(QLatin1String("quantization"));
    if (!value.isObject())
        refuse(QStringLiteral("config.json"), QStringLiteral("the model is not quantized the way this runtime expects"));
    const QJsonObject quantization = value.toObject();
    checkQuantization(quantization, QString());
    for (auto it = quantization.begin(); it != quantization.end(); ++it) {
        const QString key = it.key();
        if (key == QLatin1String("bits") || key == QLatin1String("group_size") || key == QLatin1String("mode"))
            continue;
        // Every other key names a module path with settings of its own.
        if (!it.value().isObject())
            refuse(QStringLiteral("config.json"),
                   QStringLiteral("the quantization of %1 is not one this runtime implements").arg(key));
        checkQuantization(it.value().toObject(), key);
    }
    // quantization_config, when present, repeats the same settings for other tools.
    const QJsonValue repeated = config.value(QLatin1String("quantization_config"));
    if (!repeated.isUndefined() && repeated != value)
        refuse(QStringLiteral("config.json"), QStringLiteral("“quantization_config” differs from “quantization”"));
}

} // namespace

ModelConfig ModelConfig::parse(const QByteArray &configJson)
{
    const QString file = QStringLiteral("config.json");
    const QJsonObject config = readObject(configJson, file);

    const QJsonArray architectures = config.value(QLatin1String("architectures")).toArray();
    if (architectures.size() != 1 || architectures.at(0) != QJsonValue(QLatin1String("Qwen3ForCausalLM")))
        refuse(file, QStringLiteral("the architecture is not one this runtime implements"));
    const QJsonValue modelType = config.value(QLatin1String("model_type"));
    if (modelType != QJsonValue(QLatin1String("qwen3")))
        refuse(file, QStringLiteral("the model type is not one this runtime implements"));
    if (config.value(QLatin1String("tie_word_embeddings")) != QJsonValue(true))
        refuse(file, QStringLiteral("only models with tied word embeddings are implemented"));
    requireOptional(config, "hidden_act", QJsonValue(QLatin1String("silu")));
    requireOptional(config, "attention_bias", QJsonValue(false));
    requireOptional(config, "use_sliding_window", QJsonValue(false));
    requireOptional(config, "rope_scaling", QJsonValue(QJsonValue::Null));
    if (!config.contains(QLatin1String("hidden_act")))
        refuse(file, QStringLiteral("“hidden_act” is missing"));

    ModelConfig result;
    result.hiddenSize = readInt(config, "hidden_size", 64, 1 << 16);
    result.layers = readInt(config, "num_hidden_layers", 1, 1024);
    result.heads = readInt(config, "num_attention_heads", 1, 1024);
    result.kvHeads = readInt(config, "num_key_value_heads", 1, 1024);
    result.headDim = readInt(config, "head_dim", 2, 1024);
    result.intermediateSize = readInt(config, "intermediate_size", 64, 1 << 18);
    result.vocabSize = readInt(config, "vocab_size", 1, 1 << 24);
    result.maxPositions = readInt(config, "max_position_embeddings", 1, 1 << 24);
    result.ropeTheta = readPositive(config, "rope_theta");
    result.rmsNormEps = readPositive(config, "rms_norm_eps");
    readQuantization(config);

    if (result.heads % result.kvHeads != 0)
        refuse(file, QStringLiteral("the query heads are not a multiple of the key/value heads"));
    if (result.headDim % 2 != 0)
        refuse(file, QStringLiteral("“head_dim” is odd"));
    const int group = QuantizedMatrix::groupSize;
    if (result.hiddenSize % group != 0 || result.intermediateSize % group != 0
        || (result.heads * result.headDim) % group != 0)
        refuse(file, QStringLiteral("the matrix sizes are not whole groups of %1").arg(group));

    return result;
}
