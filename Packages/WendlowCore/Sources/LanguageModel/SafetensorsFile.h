#pragma once

#include "SafetensorsHeader.h"

#include <QString>

#include <memory>

// A safetensors file opened for the forward pass. The data section is memory-mapped in place
// when it starts on a 64-byte boundary of the file. The header is not padded, though, so it
// may start at any offset; unaligned vector loads of every weight then cost several times
// more, so such a data section is read once into page-aligned memory instead (the same
// amount of memory: the mapping is released). Readers still must not assume alignment.
class SafetensorsFile
{
public:
    static constexpr uint64_t alignment = 64;

    // Throws LanguageModelError when the file is missing, unreadable or damaged.
    static std::unique_ptr<SafetensorsFile> open(const QString &path);
    ~SafetensorsFile();

    const SafetensorsHeader &header() const { return m_header; }
    const unsigned char *data(const SafetensorsHeader::Tensor &tensor) const { return m_data + tensor.begin; }

private:
    SafetensorsFile() = default;
    const unsigned char *m_map = nullptr;
    unsigned char *m_copy = nullptr;
    uint64_t m_copySize = 0;
    const unsigned char *m_data = nullptr;
    uint64_t m_size = 0;
    SafetensorsHeader m_header;
};
