#pragma once

#include "SafetensorsHeader.h"

#include <QString>

#include <memory>

// A safetensors file mapped read-only into memory. Tensor bytes are handed out as unsigned
// char pointers: the data may start at any offset, so readers must not assume alignment.
class SafetensorsFile
{
public:
    // Throws LanguageModelError when the file is missing, unreadable or damaged.
    static std::unique_ptr<SafetensorsFile> open(const QString &path);
    ~SafetensorsFile();

    const SafetensorsHeader &header() const { return m_header; }
    const unsigned char *data(const SafetensorsHeader::Tensor &tensor) const;
    uint64_t size() const { return m_size; }

private:
    SafetensorsFile() = default;
    const unsigned char *m_map = nullptr;
    uint64_t m_size = 0;
    SafetensorsHeader m_header;
};
