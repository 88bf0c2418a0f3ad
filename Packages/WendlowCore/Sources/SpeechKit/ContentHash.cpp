/*
 * Carries one OpenSSL digest context from its set-up in the constructor, through the added bytes,
 * to a hexadecimal string.
 */
#include "ContentHash.h"

#include <openssl/evp.h>

#include <new>

struct ContentHash::Context
{
    EVP_MD_CTX *md = nullptr;
};

ContentHash::ContentHash(Algorithm algorithm)
    : m_context(new Context)
{
    m_context->md = EVP_MD_CTX_new();
    if (!m_context->md
        || EVP_DigestInit_ex(m_context->md, algorithm == Algorithm::sha1 ? EVP_sha1() : EVP_sha256(), nullptr) != 1) {
        // The destructor doesn't run when a constructor throws, so both allocations are released
        // here; OpenSSL accepts a null context.
        EVP_MD_CTX_free(m_context->md);
        delete m_context;
        throw std::bad_alloc();
    }
}

ContentHash::~ContentHash()
{
    EVP_MD_CTX_free(m_context->md);
    delete m_context;
}

void ContentHash::addData(QByteArrayView bytes)
{
    EVP_DigestUpdate(m_context->md, bytes.data(), size_t(bytes.size()));
}

QByteArray ContentHash::hexResult()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Empty means failure; success gives 64 characters for SHA-256, 40 for SHA-1.
    if (EVP_DigestFinal_ex(m_context->md, digest, &length) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex();
}
