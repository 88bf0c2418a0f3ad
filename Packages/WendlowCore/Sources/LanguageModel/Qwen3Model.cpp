/*
 * Loads a model folder into tensor views that the forward pass can read directly. The
 * configuration drives everything: it fixes which names, element types and shapes are requested
 * from the mapped weight file, and each request is checked before a pointer is handed out.
 * Quantized matrices keep pointing into that mapping, so the model owns the file alongside them. A
 * record of requested names lets a last step reject leftover tensors, which is why it has to
 * follow all the binding. Any mismatch throws, and the partly built model is released.
 */
#include "Qwen3Model.h"

#include "LanguageModelError.h"
#include "ModelSettingFiles.h"
#include "SafetensorsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

// Formats a shape for error messages: {2560, 320} becomes "[2560, 320]", and an empty shape
// becomes "[]".
QString shapeText(const std::vector<int64_t> &shape)
{
    QStringList parts;
    for (const int64_t extent : shape)
        parts << QString::number(extent);
    return QStringLiteral("[%1]").arg(parts.join(QStringLiteral(", ")));
}

// Binds tensors by name and remembers each name it was asked for.
class Binder
{
public:
    explicit Binder(const SafetensorsFile &file) : m_file(file) {}

    // Returns a pointer into the file's data, not a copy, so it is valid only while the file
    // object lives.
    const unsigned char *tensor(const QString &name, SafetensorsHeader::DType dtype,
                                const std::vector<int64_t> &shape)
    {
        const SafetensorsHeader::Tensor *found = m_file.header().find(name);
        if (!found)
            throw LanguageModelError(QStringLiteral("model.safetensors lacks the tensor %1.").arg(name));
        if (found->dtype != dtype)
            throw LanguageModelError(QStringLiteral("The tensor %1 is %2, expected %3.")
                                         .arg(name, SafetensorsHeader::dtypeName(found->dtype),
                                              SafetensorsHeader::dtypeName(dtype)));
        if (found->shape != shape)
            throw LanguageModelError(QStringLiteral("The tensor %1 has the shape %2, expected %3.")
                                         .arg(name, shapeText(found->shape), shapeText(shape)));
        // Recorded only once every check has passed; requireNothingElse() compares the header
        // against this set.
        m_used.insert(name);
        return m_file.data(*found);
    }

    QuantizedMatrix quantized(const QString &path, int rows, int cols)
    {
        // Looked up before the weight itself, so that an unquantized layer gets this message
        // instead of a complaint about its dtype.
        if (!m_file.header().find(path + QStringLiteral(".scales")))
            throw LanguageModelError(
                QStringLiteral("The layer %1 is not quantized; this runtime runs 4-bit layers only.").arg(path));
        using D = SafetensorsHeader::DType;
        QuantizedMatrix matrix;
        matrix.rows = rows;
        matrix.cols = cols;
        // Eight 4-bit weights fill one 32-bit word, and each run of 64 columns has its own scale
        // and bias: 2560 columns give 320 words, 40 scales and 40 biases per row.
        matrix.packed = tensor(path + QStringLiteral(".weight"), D::U32, {rows, cols / 8});
        matrix.scales = tensor(path + QStringLiteral(".scales"), D::BF16, {rows, cols / 64});
        matrix.biases = tensor(path + QStringLiteral(".biases"), D::BF16, {rows, cols / 64});
        return matrix;
    }

    std::vector<float> vector(const QString &name, int size)
    {
        const unsigned char *data = tensor(name, SafetensorsHeader::DType::BF16, {size});
        std::vector<float> values(size);
        for (int i = 0; i < size; ++i)
            values[i] = QuantizedMatrix::bf16At(data, i);
        return values;
    }

    // Call after the last bind, or tensors still to be requested would count as unexpected. A
    // separate output head is refused here too, because the embedding matrix serves as the head.
    void requireNothingElse() const
    {
        for (const auto &[name, tensor] : m_file.header().tensors()) {
            if (!m_used.contains(name))
                throw LanguageModelError(QStringLiteral("model.safetensors holds the unexpected tensor %1.").arg(name));
        }
    }

private:
    const SafetensorsFile &m_file;
    QSet<QString> m_used;
};

// The index is optional, but when present it must list exactly the tensors in the header.
void checkIndex(const QString &folder, const SafetensorsHeader &header)
{
    const QString name = QStringLiteral("model.safetensors.index.json");
    if (!QFileInfo::exists(QDir(folder).filePath(name)))
        return;
    const QJsonDocument document = QJsonDocument::fromJson(ModelSettingFiles::readSettingFile(folder, name));
    // Unparsable JSON gives an empty object here, so the value is undefined and the check below
    // rejects it.
    const QJsonValue map = document.object().value(QLatin1String("weight_map"));
    if (!document.isObject() || !map.isObject())
        throw LanguageModelError(QStringLiteral("%1 has no weight map.").arg(name));
    const QJsonObject weightMap = map.toObject();
    for (auto it = weightMap.begin(); it != weightMap.end(); ++it) {
        if (it.value() != QJsonValue(QLatin1String("model.safetensors")))
            throw LanguageModelError(QStringLiteral("%1 places %2 in another file.").arg(name, it.key()));
        if (!header.find(it.key()))
            throw LanguageModelError(QStringLiteral("model.safetensors lacks the tensor %1 that %2 lists.").arg(it.key(), name));
    }
    // Every listed name was found above and JSON keys are distinct, so differing counts can only
    // mean extra tensors in the file.
    if (static_cast<size_t>(weightMap.size()) != header.tensors().size())
        throw LanguageModelError(QStringLiteral("model.safetensors holds tensors that %1 does not list.").arg(name));
}

uint64_t matrixBytes(const QuantizedMatrix &m)
{
    // Half a byte per weight, plus a two-byte scale and a two-byte bias per group. The cast makes
    // the product 64-bit.
    return static_cast<uint64_t>(m.rows) * (m.cols / 2 + 4 * m.groups());
}

} // namespace

Qwen3Model::Qwen3Model() = default;
// Defined here, where SafetensorsFile is complete; the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
Qwen3Model::~Qwen3Model() = default;

std::unique_ptr<Qwen3Model> Qwen3Model::load(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        throw LanguageModelError(QStringLiteral("The model folder %1 is missing.").arg(folder));
    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<Qwen3Model> model(new Qwen3Model);
    model->m_config = ModelConfig::parse(ModelSettingFiles::readSettingFile(folder, QStringLiteral("config.json")));
    model->m_file = SafetensorsFile::open(QDir(folder).filePath(QStringLiteral("model.safetensors")));
    checkIndex(folder, model->m_file->header());

    const ModelConfig &c = model->m_config;
    Binder bind(*model->m_file);
    model->m_embedding = bind.quantized(QStringLiteral("model.embed_tokens"), c.vocabSize, c.hiddenSize);
    model->m_weightBytes = matrixBytes(model->m_embedding);
    // Need not equal the hidden size: 32 heads of 128 give 4096 rows even when the hidden size is
    // 2560. Fewer key/value heads, say 8, give 1024.
    const int qRows = c.heads * c.headDim;
    const int kvRows = c.kvHeads * c.headDim;
    for (int i = 0; i < c.layers; ++i) {
        const QString prefix = QStringLiteral("model.layers.%1.").arg(i);
        Layer layer;
        layer.inputNorm = bind.vector(prefix + QStringLiteral("input_layernorm.weight"), c.hiddenSize);
        layer.postAttentionNorm = bind.vector(prefix + QStringLiteral("post_attention_layernorm.weight"), c.hiddenSize);
        // One head wide, because the same weights normalize every head separately.
        layer.qNorm = bind.vector(prefix + QStringLiteral("self_attn.q_norm.weight"), c.headDim);
        layer.kNorm = bind.vector(prefix + QStringLiteral("self_attn.k_norm.weight"), c.headDim);
        layer.q = bind.quantized(prefix + QStringLiteral("self_attn.q_proj"), qRows, c.hiddenSize);
        layer.k = bind.quantized(prefix + QStringLiteral("self_attn.k_proj"), kvRows, c.hiddenSize);
        layer.v = bind.quantized(prefix + QStringLiteral("self_attn.v_proj"), kvRows, c.hiddenSize);
        // Rows are outputs and columns inputs, so this projection swaps the two to lead back to
        // the hidden size, as down_proj does below.
        layer.o = bind.quantized(prefix + QStringLiteral("self_attn.o_proj"), c.hiddenSize, qRows);
        layer.gate = bind.quantized(prefix + QStringLiteral("mlp.gate_proj"), c.intermediateSize, c.hiddenSize);
        layer.up = bind.quantized(prefix + QStringLiteral("mlp.up_proj"), c.intermediateSize, c.hiddenSize);
        layer.down = bind.quantized(prefix + QStringLiteral("mlp.down_proj"), c.hiddenSize, c.intermediateSize);
        // Summed before the move below, since these pointers refer to the local layer. The norm
        // vectors are left out of the total.
        for (const QuantizedMatrix *m : {&layer.q, &layer.k, &layer.v, &layer.o, &layer.gate, &layer.up, &layer.down})
            model->m_weightBytes += matrixBytes(*m);
        model->m_layers.push_back(std::move(layer));
    }
    model->m_finalNorm = bind.vector(QStringLiteral("model.norm.weight"), c.hiddenSize);
    bind.requireNothingElse();
    return model;
}
