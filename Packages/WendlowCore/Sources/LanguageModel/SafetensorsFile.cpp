/*
 * Opens a model file, maps it read-only and has its header parsed and checked before any tensor
 * can be reached. The offset of the data section then decides whether tensors are served from the
 * mapping or from an anonymous copy. When open() returns, one of m_map and m_copy owns memory, and
 * the destructor releases whichever is set.
 */
#include "SafetensorsFile.h"

#include "LanguageModelError.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FileDescriptor
{
    int fd = -1;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Loops because pread may deliver fewer bytes than asked for. Returns false on an error or when
// the file ends before size bytes have arrived.
bool readAt(int fd, unsigned char *out, uint64_t size, uint64_t offset)
{
    while (size > 0) {
        const size_t step = static_cast<size_t>(std::min<uint64_t>(size, uint64_t(1) << 30));
        const ssize_t got = ::pread(fd, out, step, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        offset += static_cast<uint64_t>(got);
        size -= static_cast<uint64_t>(got);
    }
    return true;
}

} // namespace

std::unique_ptr<SafetensorsFile> SafetensorsFile::open(const QString &path)
{
    FileDescriptor file;
    file.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (file.fd < 0)
        throw LanguageModelError(QStringLiteral("The model file %1 is missing or unreadable.").arg(path));
    struct stat info {};
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
        throw LanguageModelError(QStringLiteral("The model file %1 is not a readable file.").arg(path));
    std::unique_ptr<SafetensorsFile> result(new SafetensorsFile);
    result->m_size = static_cast<uint64_t>(info.st_size);
    if (result->m_size < 8)
        throw LanguageModelError(QStringLiteral("model.safetensors is damaged: the file is shorter than its length field"));
    // The mapping stays valid after the descriptor is closed, so FileDescriptor may close it on
    // return.
    void *map = ::mmap(nullptr, result->m_size, PROT_READ, MAP_SHARED, file.fd, 0);
    if (map == MAP_FAILED)
        throw LanguageModelError(QStringLiteral("The model file %1 could not be mapped.").arg(path));
    result->m_map = static_cast<const unsigned char *>(map);
    result->m_header = SafetensorsHeader::parse(result->m_map, result->m_size); // ~ unmaps on throw
    const uint64_t offset = result->m_header.dataOffset();
    result->m_data = result->m_map + offset;
    // Mappings start on a page boundary, so the file offset decides alignment in memory: a
    // 1016-byte header gives 1024 and stays mapped, a 1000-byte one gives 1008 and is copied.
    if (offset % alignment == 0)
        return result;

    const uint64_t dataSize = result->m_size - offset;
    // mmap refuses a length of zero, so an empty section keeps the mapping.
    if (dataSize == 0)
        return result;
    void *copy = ::mmap(nullptr, dataSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (copy == MAP_FAILED)
        throw LanguageModelError(QStringLiteral("There is not enough memory for the model."));
    ::madvise(copy, dataSize, MADV_HUGEPAGE);
    // Stored before the read, so that the destructor frees the copy if readAt fails.
    result->m_copy = static_cast<unsigned char *>(copy);
    result->m_copySize = dataSize;
    ::munmap(const_cast<unsigned char *>(result->m_map), result->m_size);
    // Cleared so that the destructor does not unmap the same range again.
    result->m_map = nullptr;
    if (!readAt(file.fd, result->m_copy, dataSize, offset))
        throw LanguageModelError(QStringLiteral("model.safetensors could not be read to its end."));
    ::mprotect(copy, dataSize, PROT_READ);
    // Tensor offsets count from the start of the data section, so they hold for the copy
    // unchanged.
    result->m_data = result->m_copy;
    return result;
}

SafetensorsFile::~SafetensorsFile()
{
    if (m_map)
        ::munmap(const_cast<unsigned char *>(m_map), m_size);
    if (m_copy)
        ::munmap(m_copy, m_copySize);
}
