/*
 * Turns the start of a safetensors file into a table of tensors by name. parse() reads the length,
 * decodes the JSON, checks each entry by itself and at last checks all ranges together. Any failed
 * check throws through fail(), so a header that is returned has passed them all. The other methods
 * answer lookups and describe element types.
 */
#include "SafetensorsHeader.h"

#include "LanguageModelError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

// Headers of real models are a few hundred kilobytes; anything far larger is not a header.
constexpr uint64_t maxHeaderBytes = 100u * 1024 * 1024;
// Below this bound a double holds every whole number exactly. 2^53 + 1 would round to the bound
// itself, so toCount rejects the bound too.
constexpr double maxExactInteger = 9007199254740992.0; // 2^53

[[noreturn]] void fail(const QString &why)
{
    throw LanguageModelError(QStringLiteral("model.safetensors is damaged: %1").arg(why));
}

bool parseDType(const QString &text, SafetensorsHeader::DType *dtype)
{
    using D = SafetensorsHeader::DType;
    static const std::pair<const char *, D> names[] = {
        {"U32", D::U32}, {"BF16", D::BF16}, {"F16", D::F16},
        {"F32", D::F32}, {"U8", D::U8},     {"I32", D::I32},
    };
    for (const auto &[name, value] : names) {
        if (text == QLatin1String(name)) {
            *dtype = value;
            return true;
        }
    }
    return false;
}

// Accepts 3 or 3.0, but not 3.5, a negative number or a string. The negated comparison would also
// catch NaN, which fails every comparison.
uint64_t toCount(const QJsonValue &value, const QString &what)
{
    if (!value.isDouble())
        fail(QStringLiteral("%1 is not a number").arg(what));
    const double number = value.toDouble();
    if (!(number >= 0) || number >= maxExactInteger || std::floor(number) != number)
        fail(QStringLiteral("%1 is not a whole number in range").arg(what));
    return static_cast<uint64_t>(number);
}

} // namespace

size_t SafetensorsHeader::dtypeSize(DType dtype)
{
    switch (dtype) {
    case DType::U8:
        return 1;
    case DType::BF16:
    case DType::F16:
        return 2;
    case DType::U32:
    case DType::I32:
    case DType::F32:
        return 4;
    }
    return 1;
}

QString SafetensorsHeader::dtypeName(DType dtype)
{
    switch (dtype) {
    case DType::U32:
        return QStringLiteral("U32");
    case DType::BF16:
        return QStringLiteral("BF16");
    case DType::F16:
        return QStringLiteral("F16");
    case DType::F32:
        return QStringLiteral("F32");
    case DType::U8:
        return QStringLiteral("U8");
    case DType::I32:
        return QStringLiteral("I32");
    }
    return QString();
}

// The pointer leads into m_tensors, so it is good only as long as this header is; an unknown name
// gives nullptr.
const SafetensorsHeader::Tensor *SafetensorsHeader::find(const QString &name) const
{
    const auto it = m_tensors.find(name);
    return it == m_tensors.end() ? nullptr : &it->second;
}

SafetensorsHeader SafetensorsHeader::parse(const unsigned char *file, uint64_t fileSize)
{
    if (fileSize < 8)
        fail(QStringLiteral("the file is shorter than its length field"));
    uint64_t headerLength = 0;
    // The lowest byte comes first in the file, so the loop starts at the highest: bytes 10 01
    // followed by six zeros, in hex, give 0x110, which is 272.
    for (int i = 7; i >= 0; --i)
        headerLength = (headerLength << 8) | file[i];
    if (headerLength < 2 || headerLength > maxHeaderBytes)
        fail(QStringLiteral("the header length %1 is not plausible").arg(headerLength));
    // Subtracting cannot wrap, because files below 8 bytes were refused above.
    if (headerLength > fileSize - 8)
        fail(QStringLiteral("the header runs past the end of the file"));

    // Borrows the file's bytes without copying them, so they must stay readable while the JSON is
    // parsed.
    const QByteArray json = QByteArray::fromRawData(reinterpret_cast<const char *>(file) + 8,
                                                    static_cast<qsizetype>(headerLength));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        fail(QStringLiteral("the header is not a JSON object"));

    SafetensorsHeader header;
    header.m_dataOffset = 8 + headerLength;
    const uint64_t dataSize = fileSize - header.m_dataOffset;
    const QJsonObject root = document.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        const QString name = it.key();
        if (name == QLatin1String("__metadata__")) {
            if (!it.value().isObject())
                fail(QStringLiteral("the metadata is not an object"));
            // Metadata is no tensor: it gets no entry and takes no part in the tiling check.
            continue;
        }
        if (!it.value().isObject())
            fail(QStringLiteral("the entry of %1 is not an object").arg(name));
        const QJsonObject entry = it.value().toObject();
        Tensor tensor;
        if (!parseDType(entry.value(QLatin1String("dtype")).toString(), &tensor.dtype))
            fail(QStringLiteral("tensor %1 has an unknown dtype").arg(name));
        const QJsonValue shapeValue = entry.value(QLatin1String("shape"));
        const QJsonValue offsetsValue = entry.value(QLatin1String("data_offsets"));
        if (!shapeValue.isArray() || !offsetsValue.isArray())
            fail(QStringLiteral("tensor %1 lacks a shape or data offsets").arg(name));
        const QJsonArray shape = shapeValue.toArray();
        if (shape.size() > 8)
            fail(QStringLiteral("tensor %1 has too many dimensions").arg(name));
        // An empty shape is a scalar and keeps this 1, so an F32 scalar must span 4 bytes.
        uint64_t elements = 1;
        for (const QJsonValue &dim : shape) {
            const uint64_t extent = toCount(dim, QStringLiteral("a dimension of %1").arg(name));
            tensor.shape.push_back(static_cast<int64_t>(extent));
            // Dividing first keeps the product from overflowing. With 4096 data bytes and shape
            // [64, 100], 64 exceeds 4096 / 100 = 40 and the tensor is refused. Counting elements
            // is enough here, as each takes at least one byte. An extent of 0 skips the division
            // and makes the whole product 0.
            if (extent != 0 && elements > dataSize / extent)
                fail(QStringLiteral("tensor %1 is larger than the file").arg(name));
            elements *= extent;
        }
        const QJsonArray offsets = offsetsValue.toArray();
        if (offsets.size() != 2)
            fail(QStringLiteral("tensor %1 does not have two data offsets").arg(name));
        tensor.begin = toCount(offsets.at(0), QStringLiteral("an offset of %1").arg(name));
        tensor.end = toCount(offsets.at(1), QStringLiteral("an offset of %1").arg(name));
        // The order of begin and end must be settled before their difference is taken below, or it
        // could wrap.
        if (tensor.begin > tensor.end || tensor.end > dataSize)
            fail(QStringLiteral("tensor %1 lies outside the file").arg(name));
        // A BF16 tensor of shape [16, 64] has 1024 elements, so its offsets must lie 2048 bytes
        // apart.
        const uint64_t bytes = elements * dtypeSize(tensor.dtype);
        if (elements > dataSize || bytes != tensor.end - tensor.begin)
            fail(QStringLiteral("the size of tensor %1 does not match its shape").arg(name));
        header.m_tensors.emplace(name, std::move(tensor));
    }

    // The data section is tiled by the tensors: no gaps, no overlaps, nothing after the last.
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    ranges.reserve(header.m_tensors.size());
    for (const auto &[name, tensor] : header.m_tensors)
        ranges.emplace_back(tensor.begin, tensor.end);
    // Pairs sort by begin, then end, which puts an empty tensor at (100, 100) ahead of (100, 200),
    // so both fit the tiling.
    std::sort(ranges.begin(), ranges.end());
    uint64_t expected = 0;
    for (const auto &[begin, end] : ranges) {
        // After a range (0, 16) the next must begin at 16: 12 would overlap it and 20 would leave
        // a gap.
        if (begin != expected)
            fail(QStringLiteral("tensors overlap or leave gaps"));
        expected = end;
    }
    // Without tensors expected is still 0, so only an empty data section passes.
    if (expected != dataSize)
        fail(QStringLiteral("the file's length does not match its tensors"));
    return header;
}
