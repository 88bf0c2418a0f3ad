#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

// The header of a safetensors file: an 8-byte little-endian length, a JSON object that names
// each tensor with its dtype, shape and byte range, then the raw data. parse() checks every
// range against the bytes that follow the header and throws LanguageModelError on any lie.
class SafetensorsHeader
{
public:
    enum class DType { U32, BF16, F16, F32, U8, I32 };

    struct Tensor
    {
        DType dtype = DType::U8;
        std::vector<int64_t> shape;
        uint64_t begin = 0; // offsets relative to the start of the data section
        uint64_t end = 0;
    };

    // file: the whole file's bytes (or as many as fileSize says are there).
    static SafetensorsHeader parse(const unsigned char *file, uint64_t fileSize);

    uint64_t dataOffset() const { return m_dataOffset; }
    const std::map<QString, Tensor> &tensors() const { return m_tensors; }
    const Tensor *find(const QString &name) const;

    static size_t dtypeSize(DType dtype);
    static QString dtypeName(DType dtype);

private:
    uint64_t m_dataOffset = 0;
    std::map<QString, Tensor> m_tensors;
};
