// libFuzzer target: the safetensors header parser and the config.json reader on arbitrary
// bytes. The first byte chooses the parser; every failure must be a LanguageModelError.
#include "LanguageModel/LanguageModelError.h"
#include "LanguageModel/ModelConfig.h"
#include "LanguageModel/SafetensorsHeader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t *body = data + 1;
    const size_t length = size - 1;
    try {
        if (data[0] % 2 == 0) {
            // A private copy: the parser must stay inside exactly these bytes.
            std::vector<unsigned char> file(body, body + length);
            const SafetensorsHeader header = SafetensorsHeader::parse(file.data(), file.size());
            for (const auto &[name, tensor] : header.tensors()) {
                if (header.dataOffset() + tensor.end > file.size())
                    __builtin_trap();
            }
        } else {
            ModelConfig::parse(QByteArray(reinterpret_cast<const char *>(body), static_cast<qsizetype>(length)));
        }
    } catch (const LanguageModelError &) {
    }
    return 0;
}
