#pragma once

#include <QByteArray>
#include <QByteArrayView>

// A SHA-256 or SHA-1 digest of bytes fed in pieces, computed by OpenSSL's EVP interface, which
// runs several times faster than QCryptographicHash on every model byte that is downloaded or
// checked.
class ContentHash
{
public:
    enum class Algorithm { sha256, sha1 };

    explicit ContentHash(Algorithm algorithm);
    ~ContentHash();
    ContentHash(const ContentHash &) = delete;
    ContentHash &operator=(const ContentHash &) = delete;

    void addData(QByteArrayView bytes);
    // The digest in lower-case hexadecimal; the hash takes no more data afterwards.
    QByteArray hexResult();

private:
    struct Context;
    Context *m_context;
};
