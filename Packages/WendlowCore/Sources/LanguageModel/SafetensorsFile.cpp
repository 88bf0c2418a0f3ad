#include "SafetensorsFile.h"

#include "LanguageModelError.h"

#include <QFile>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

std::unique_ptr<SafetensorsFile> SafetensorsFile::open(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw LanguageModelError(QStringLiteral("The model file %1 is missing or unreadable.").arg(path));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw LanguageModelError(QStringLiteral("The model file %1 is not a readable file.").arg(path));
    }
    std::unique_ptr<SafetensorsFile> file(new SafetensorsFile);
    file->m_size = static_cast<uint64_t>(info.st_size);
    if (file->m_size < 8) {
        ::close(fd);
        throw LanguageModelError(QStringLiteral("model.safetensors is damaged: the file is shorter than its length field"));
    }
    void *map = ::mmap(nullptr, file->m_size, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        throw LanguageModelError(QStringLiteral("The model file %1 could not be mapped.").arg(path));
    file->m_map = static_cast<const unsigned char *>(map);
    file->m_header = SafetensorsHeader::parse(file->m_map, file->m_size); // unmaps in ~ on throw
    return file;
}

SafetensorsFile::~SafetensorsFile()
{
    if (m_map)
        ::munmap(const_cast<unsigned char *>(m_map), m_size);
}

const unsigned char *SafetensorsFile::data(const SafetensorsHeader::Tensor &tensor) const
{
    return m_map + m_header.dataOffset() + tensor.begin;
}
