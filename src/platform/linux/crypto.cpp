/*
 * Builds hashing, random bytes and signature checks on OpenSSL's EVP interface. A key is parsed
 * once into an Impl that holds the handle and its DER form; the accessors and the signature check
 * then only read from it. OpenSSL queues errors per thread, so the code empties that queue around
 * its own calls to keep one failure's text out of another's report.
 */
#include "platform/crypto.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <limits>

namespace calverond::platform {

namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct BioFree {
  void operator()(BIO* p) const { BIO_free(p); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};

// The library's description of the most recent failure on this thread; the
// queue is emptied so that nothing leaks into a later call.
std::string take_openssl_error(const char* fallback) {
  unsigned long code = ERR_peek_last_error();
  std::string text;
  if (code != 0) {
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    text = buf;
  } else {
    text = fallback;
  }
  ERR_clear_error();
  return text;
}

}  // namespace

// Copies of an RsaPublicKey share one Impl through a pointer to const; the key is freed with the
// last copy.
struct RsaPublicKey::Impl {
  std::unique_ptr<EVP_PKEY, PkeyFree> key;
  std::vector<std::uint8_t> der;
};

Sha256Digest sha256(std::span<const std::uint8_t> data) {
  Sha256Digest out{};
  unsigned int len = 0;
  // SHA-256 of a memory buffer fails only when the library cannot allocate.
  if (EVP_Digest(data.data(), data.size(), out.data(), &len, EVP_sha256(), nullptr) != 1 || len != out.size())
    std::abort();
  return out;
}

Sha256Digest sha256(std::string_view text) {
  return sha256(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool random_bytes(std::span<std::uint8_t> out) {
  // RAND_bytes takes an int count, so a larger span is refused rather than narrowed.
  if (out.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
  return RAND_bytes(out.data(), static_cast<int>(out.size())) == 1;
}

std::variant<RsaPublicKey, KeyFailure> RsaPublicKey::from_pem(std::string_view pem) {
  if (pem.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
    return KeyFailure{KeyFault::unreadable, "too long"};
  // An error left by earlier work on this thread could otherwise be reported as the reason this
  // key failed.
  ERR_clear_error();
  // The BIO reads pem in place, without a copy, and is gone before this call returns.
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return KeyFailure{KeyFault::unreadable, take_openssl_error("out of memory")};
  auto impl = std::make_shared<Impl>();
  impl->key.reset(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  if (!impl->key) return KeyFailure{KeyFault::unreadable, take_openssl_error("no public key")};
  // Only a plain RSA key can verify PKCS #1 v1.5 signatures (an RSA-PSS key
  // is bound to PSS).
  if (!EVP_PKEY_is_a(impl->key.get(), "RSA")) return KeyFailure{KeyFault::not_rsa, {}};
  // Starting from null makes i2d_PUBKEY allocate the buffer, which is copied and then released
  // with OPENSSL_free.
  unsigned char* der = nullptr;
  int len = i2d_PUBKEY(impl->key.get(), &der);
  if (len <= 0) return KeyFailure{KeyFault::unreadable, take_openssl_error("DER encoding failed")};
  impl->der.assign(der, der + len);
  OPENSSL_free(der);
  return RsaPublicKey(std::move(impl));
}

// The size is in whole bytes, so a 2047-bit modulus takes 256 bytes and gives 2048.
int RsaPublicKey::bits() const { return EVP_PKEY_get_size(impl_->key.get()) * 8; }

const std::vector<std::uint8_t>& RsaPublicKey::der() const { return impl_->der; }

bool RsaPublicKey::verifies(std::string_view message, std::string_view signature) const {
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  // A mismatch gives 0 and other errors may give a negative value, so only exactly 1 counts as a
  // match.
  bool ok = ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, impl_->key.get()) == 1 &&
            EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                             reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  ERR_clear_error();
  return ok;
}

}  // namespace calverond::platform
