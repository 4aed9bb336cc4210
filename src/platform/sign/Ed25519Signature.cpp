/*
 * Checks detached Ed25519 signatures over whole files with OpenSSL's EVP interface. A PEM public
 * key is parsed into an owned EVP_PKEY and accepted only when its type is Ed25519. verifyFile then
 * checks the signature's length, maps the file read-only and runs one EVP_DigestVerify over all of
 * its bytes. Every failure, whether of the key, the file or the match, leaves as a SignatureError,
 * and the unique_ptr deleters free the OpenSSL objects on each path.
 */
#include "platform/sign/Ed25519Signature.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::sign {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;

// Returns null for anything but one readable public key of Ed25519 type: an RSA or EC key parses,
// but the type check refuses it.
KeyPtr readEd25519Key(std::string_view pem) {
    // The 4096-byte cap also keeps the size within the int that BIO_new_mem_buf takes, and an
    // empty view yields null before OpenSSL is called.
    if (pem.empty() || pem.size() > 4096)
        return nullptr;
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    if (!bio)
        return nullptr;
    KeyPtr key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        return nullptr;
    return key;
}

// The file's bytes, mapped rather than read: Ed25519 signs the whole message at once, and an
// archive may be large.
class MappedFile {
public:
    explicit MappedFile(const std::string& path) {
        // O_NOFOLLOW makes open fail when the last path component is a symbolic link, so a link is
        // reported as unreadable instead of being followed.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            throw SignatureError("cannot read " + path + ": " + std::strerror(errno));
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            throw SignatureError(path + " is not a regular file");
        }
        size_ = static_cast<std::size_t>(st.st_size);
        // An empty file maps nothing, because mmap refuses a zero length, so data_ stays null.
        if (size_ > 0) {
            void* data = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
            if (data == MAP_FAILED) {
                const int error = errno;
                ::close(fd);
                throw SignatureError("cannot read " + path + ": " + std::strerror(error));
            }
            data_ = static_cast<const unsigned char*>(data);
        }
        ::close(fd);
    }
    ~MappedFile() {
        if (data_)
            ::munmap(const_cast<unsigned char*>(data_), size_);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    const unsigned char* data() const {
        // An empty file still yields a non-null pointer, with size 0, for EVP_DigestVerify.
        static const unsigned char nothing = 0;
        return data_ ? data_ : &nothing;
    }
    std::size_t size() const { return size_; }

private:
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace

bool isEd25519PublicKey(std::string_view publicKeyPem) {
    return readEd25519Key(publicKeyPem) != nullptr;
}

void verifyFile(std::string_view publicKeyPem, const std::string& path,
                std::string_view signature) {
    const KeyPtr key = readEd25519Key(publicKeyPem);
    if (!key)
        throw SignatureError("the trusted key is not an Ed25519 public key");
    // The length is checked before the file is opened, so a signature of the wrong length fails
    // without touching the file.
    if (signature.size() != kSignatureBytes)
        throw SignatureError("the signature has " + std::to_string(signature.size()) +
                             " bytes instead of " + std::to_string(kSignatureBytes));
    const MappedFile file(path);
    const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    // Ed25519 takes no separate digest: the message goes in whole.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        throw SignatureError("the signature check could not be started");
    const int verdict =
        EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                         signature.size(), file.data(), file.size());
    if (verdict != 1)
        throw SignatureError("the signature does not match: the file was not signed with the "
                             "trusted key, or it was changed after signing");
}

} // namespace platform::sign
