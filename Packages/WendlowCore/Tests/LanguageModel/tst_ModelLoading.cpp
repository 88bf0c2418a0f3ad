/*
 * Checks that loading a model folder either works or fails with an error that names the problem. A
 * table pairs each kind of damage with a piece of text the error must contain; the damage is a
 * stored function, run later on a fresh copy of the tiny model, so the rows stay independent. The
 * undamaged folder is loaded with the same options as a baseline. Two further tests cover a folder
 * that does not exist and the header parser called directly on the file's bytes.
 */
#include "LanguageModel/LanguageModelContainer.h"
#include "LanguageModel/LanguageModelError.h"
#include "LanguageModel/SafetensorsHeader.h"
#include "TinyModel.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

using Damage = std::function<void(const QString &folder)>;

QString path(const QString &folder, const char *name)
{
    return QDir(folder).filePath(QLatin1String(name));
}

// Replaces every occurrence, not just the first. A text that is not found fails the test, so an
// edit that no longer matches the model's files cannot pass as damage.
void replaceIn(const QString &file, const QByteArray &from, const QByteArray &to)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    QByteArray text = f.readAll();
    f.close();
    QVERIFY2(text.contains(from), from.constData());
    text.replace(from, to);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
}

// The lambda runs after the data function has returned. It keeps only the pointer, so the name
// must outlive it, as string literals do.
Damage removeFile(const char *name)
{
    return [name](const QString &folder) { QFile::remove(path(folder, name)); };
}

// Both texts are captured by value, because the arguments are gone by the time the damage is
// applied.
Damage editConfig(QByteArray from, QByteArray to)
{
    return [from, to](const QString &folder) { replaceIn(path(folder, "config.json"), from, to); };
}

Damage editHeader(QByteArray from, QByteArray to)
{
    return [from, to](const QString &folder) {
        TinyModel::editHeader(path(folder, "model.safetensors"), [&](QByteArray &header) {
            QVERIFY2(header.contains(from), from.constData());
            header.replace(from, to);
        });
    };
}

// A negative count is cut from the end, any other is the size to keep: -100 drops the last 100
// bytes, 500 keeps the first 500.
Damage truncateWeights(qint64 bytes)
{
    return [bytes](const QString &folder) {
        QFile f(path(folder, "model.safetensors"));
        f.resize(bytes < 0 ? f.size() + bytes : bytes);
    };
}

// A safetensors file starts with its header length as eight little-endian bytes. For 1 << 20 only
// the third byte is set, to 0x10. ReadWrite leaves the rest of the file in place, where WriteOnly
// alone would empty it.
Damage writeLengthField(quint64 length)
{
    return [length](const QString &folder) {
        QFile f(path(folder, "model.safetensors"));
        f.open(QIODevice::ReadWrite);
        char field[8];
        for (int i = 0; i < 8; ++i)
            field[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
        f.write(field, 8);
    };
}

} // namespace

// Lets a Damage travel through the QVariant of a test column. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(Damage)

class tst_ModelLoading : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theTinyModelLoads()
    {
        // Same options as for the damaged folders, so a failure there comes from the damage and
        // not from the options.
        LanguageModelContainer::Options options;
        options.chatTemplateGitBlob = TinyModel::chatTemplateBlob();
        options.threads = 1;
        QVERIFY(LanguageModelContainer::load(TinyModel::folder(), options));
    }

    // The message column holds a fragment of the expected error, not the whole text.
    void aDamagedFolderIsAClearError_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<QString>("message");

        QTest::newRow("missing config.json") << removeFile("config.json") << "config.json";
        QTest::newRow("missing generation_config.json") << removeFile("generation_config.json") << "generation_config.json";
        QTest::newRow("missing tokenizer.json") << removeFile("tokenizer.json") << "tokenizer.json";
        QTest::newRow("missing chat template") << removeFile("chat_template.jinja") << "chat_template.jinja";
        QTest::newRow("missing weights") << removeFile("model.safetensors") << "missing";
        // Only the case of a letter changes, so the file is there and just as long; what differs
        // is its content, against the blob given in the options.
        QTest::newRow("other chat template")
            << Damage([](const QString &f) { replaceIn(path(f, "chat_template.jinja"), "tiny", "tinY"); })
            << "chat_template.jinja";

        QTest::newRow("truncated weights") << truncateWeights(-100) << "damaged";
        QTest::newRow("weights cut inside the header") << truncateWeights(500) << "damaged";
        // Too short even for the eight-byte length field.
        QTest::newRow("weights of four bytes") << truncateWeights(4) << "damaged";
        QTest::newRow("header length past the end") << writeLengthField(1u << 20) << "damaged";
        // 2^63 does not fit a signed 64-bit integer.
        QTest::newRow("header length of 2^63") << writeLengthField(quint64(1) << 63) << "damaged";
        QTest::newRow("header not JSON") << editHeader("{\"__metadata__\"", "[\"__metadata__\"") << "damaged";
        QTest::newRow("offsets past the data")
            << editHeader("\"data_offsets\":[0,1132]", "\"data_offsets\":[0,99999999]") << "damaged";
        // 283 × 2 values of two bytes fill the 1132 bytes; 283 × 3 would need 1698.
        QTest::newRow("size that does not match the shape")
            << editHeader("\"shape\":[283,2],\"data_offsets\":[0,1132]", "\"shape\":[283,3],\"data_offsets\":[0,1132]")
            << "damaged";
        // The range keeps its length of 1132 bytes but now shares bytes 1000 to 1131 with the
        // tensor before it.
        QTest::newRow("overlapping tensors")
            << editHeader("\"data_offsets\":[1132,2264]", "\"data_offsets\":[1000,2132]") << "damaged";
        // Still 1132 bytes long, so the length alone does not give it away.
        QTest::newRow("negative offset")
            << editHeader("\"data_offsets\":[0,1132]", "\"data_offsets\":[-4,1128]") << "damaged";
        // 2^32 × 2^32 is 2^64, which wraps to 0 in 64 bits.
        QTest::newRow("shape that overflows")
            << editHeader("\"shape\":[283,2]", "\"shape\":[4294967296,4294967296,2]") << "damaged";
        QTest::newRow("unknown dtype") << editHeader("\"dtype\":\"BF16\"", "\"dtype\":\"Q4\"") << "dtype";

        // I32 is as wide as U32, so the byte size still fits and only the type is wrong.
        QTest::newRow("wrong dtype")
            << editHeader("\"model.embed_tokens.weight\":{\"dtype\":\"U32\"", "\"model.embed_tokens.weight\":{\"dtype\":\"I32\"")
            << "model.embed_tokens.weight is I32";
        // Swapped sides give the same number of values, so the byte size still fits.
        QTest::newRow("wrong shape")
            << editHeader("\"model.embed_tokens.weight\":{\"dtype\":\"U32\",\"shape\":[283,16]",
                          "\"model.embed_tokens.weight\":{\"dtype\":\"U32\",\"shape\":[16,283]")
            << "shape [16, 283], expected [283, 16]";
        QTest::newRow("tensor missing")
            << editHeader("\"model.norm.weight\"", "\"model.norm.weigh\"") << "model.norm.weight";
        // The index is removed first, so the renamed tensor cannot be reported as a mismatch with
        // it.
        QTest::newRow("layer not quantized, no index")
            << Damage([](const QString &f) {
                   QFile::remove(path(f, "model.safetensors.index.json"));
                   editHeader("\"model.layers.0.mlp.up_proj.scales\"", "\"model.layers.0.mlp.up_proj.scalez\"")(f);
               })
            << "not quantized";
        // The added tensor is empty and takes no bytes, so sizes and offsets of the others stay
        // valid.
        QTest::newRow("unexpected tensor, no index")
            << Damage([](const QString &f) {
                   QFile::remove(path(f, "model.safetensors.index.json"));
                   editHeader("\"model.norm.weight\"", "\"lm_head.weight\":{\"dtype\":\"U8\",\"shape\":[0],"
                                                       "\"data_offsets\":[0,0]},\"model.norm.weight\"")(f);
               })
            << "unexpected tensor lm_head.weight";
        QTest::newRow("index lists another file")
            << Damage([](const QString &f) {
                   replaceIn(path(f, "model.safetensors.index.json"), "\"model.norm.weight\": \"model.safetensors\"",
                             "\"model.norm.weight\": \"model-00002.safetensors\"");
               })
            << "index";

        QTest::newRow("eight bits") << editConfig("\"bits\": 4", "\"bits\": 8") << "bit width";
        QTest::newRow("group of 32") << editConfig("\"group_size\": 64", "\"group_size\": 32") << "group size";
        QTest::newRow("mode mxfp4") << editConfig("\"mode\": \"affine\"", "\"mode\": \"mxfp4\"") << "mode";
        QTest::newRow("no quantization") << editConfig("\"quantization\"", "\"quantisation\"") << "quantized";
        // The override is put in front of the general settings, which stay at 4 bits; the error
        // has to name the layer.
        QTest::newRow("per-path override to 8 bits")
            << editConfig("\"quantization\": {", "\"quantization\": {\"model.layers.0.mlp.down_proj\": {\"group_size\": 64, \"bits\": 8},")
            << "model.layers.0.mlp.down_proj";
        QTest::newRow("per-path override that turns quantization off")
            << editConfig("\"quantization\": {", "\"quantization\": {\"model.layers.0.mlp.down_proj\": false,")
            << "model.layers.0.mlp.down_proj";
        QTest::newRow("other architecture")
            << editConfig("\"Qwen3ForCausalLM\"", "\"LlamaForCausalLM\"") << "architecture";
        QTest::newRow("rope scaling") << editConfig("\"rope_scaling\": null", "\"rope_scaling\": {\"type\": \"yarn\"}") << "rope_scaling";
        QTest::newRow("untied embeddings") << editConfig("\"tie_word_embeddings\": true", "\"tie_word_embeddings\": false") << "tied";
        QTest::newRow("heads not a multiple of key/value heads")
            << editConfig("\"num_key_value_heads\": 2", "\"num_key_value_heads\": 3") << "multiple";
        // Removes every opening brace, not only the first.
        QTest::newRow("config not JSON") << editConfig("{", "") << "config.json";
    }

    void aDamagedFolderIsAClearError()
    {
        QFETCH(Damage, damage);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("model"));
        TinyModel::copyTo(folder);
        damage(folder);
        LanguageModelContainer::Options options;
        options.chatTemplateGitBlob = TinyModel::chatTemplateBlob();
        options.threads = 1;
        // Only a LanguageModelError counts: a load that succeeds reaches QFAIL, and an exception
        // of another type is not caught here.
        try {
            LanguageModelContainer::load(folder, options);
            QFAIL("the damaged folder loaded");
        } catch (const LanguageModelError &error) {
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        }
    }

    void aMissingFolderIsAClearError()
    {
        QTemporaryDir dir;
        QVERIFY_THROWS_EXCEPTION(LanguageModelError, LanguageModelContainer::load(dir.filePath(QStringLiteral("none"))));
    }

    // The header is not padded: tensor data starts at an odd offset, and reading works there.
    void tensorDataMayStartAtAnOddOffset()
    {
        QFile file(TinyModel::folder() + QStringLiteral("/model.safetensors"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const SafetensorsHeader header = SafetensorsHeader::parse(reinterpret_cast<const unsigned char *>(bytes.constData()),
                                                                  static_cast<uint64_t>(bytes.size()));
        QCOMPARE(header.dataOffset() % 2, uint64_t(1));
        // Three tensors for the embedding, 25 for each of two layers (four single ones and seven
        // matrices of three), and one for the final norm: 54.
        QCOMPARE(header.tensors().size(), size_t(3 + 2 * (4 + 7 * 3) + 1));
    }
};

WENDLOW_TEST_MAIN(tst_ModelLoading)
#include "tst_ModelLoading.moc"
