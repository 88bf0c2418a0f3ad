// Feeds arbitrary bytes to the settings-file reader; a file that reads must encode and read
// back to the same value.
#include "Store/WendlowSettingsFile.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const WendlowSettingsFile::ReadResult result = WendlowSettingsFile::read(bytes);
    if (result.file.has_value() == result.error.has_value())
        std::abort();
    if (result.file) {
        const WendlowSettingsFile::ReadResult again = WendlowSettingsFile::read(result.file->encoded());
        if (!again.file || !(again.file->vocabulary == result.file->vocabulary) || !(again.file->hotkey == result.file->hotkey))
            std::abort();
    }
    return 0;
}
