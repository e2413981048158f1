// Cryptography through Windows CNG (bcrypt) and, for reading the PEM
// SubjectPublicKeyInfo, crypt32's decoders.
#include "platform/crypto.h"

// clang-format off
#include <windows.h>
#include <bcrypt.h>
#include <wincrypt.h>
// clang-format on

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace calverond::platform {

namespace {

// Matched to the letter, so a block labelled "RSA PUBLIC KEY" or "CERTIFICATE" is not taken for
// one of these.
constexpr std::string_view kPemBegin = "-----BEGIN PUBLIC KEY-----";
constexpr std::string_view kPemEnd = "-----END PUBLIC KEY-----";
// The identifier PKCS #1 gives rsaEncryption, in the dotted text form the decoder returns.
constexpr char kRsaEncryptionOid[] = "1.2.840.113549.1.1.1";

// NTSTATUS is signed and its warnings and errors have the top bit set: 0xC000000D is negative, so
// it fails.
bool succeeded(NTSTATUS s) { return s >= 0; }

// Serves both Win32 error codes and NTSTATUS values; code 13 reads "(0x0000000d)". A text longer
// than the buffer is cut, not overrun.
std::string failure_text(const char* api, unsigned long code) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s failed (0x%08lx)", api, code);
  return buf;
}

// One provider per algorithm for the process; CNG providers may be shared
// between threads. Without them nothing here can work.
BCRYPT_ALG_HANDLE open_provider(LPCWSTR algorithm) {
  BCRYPT_ALG_HANDLE h = nullptr;
  if (!succeeded(BCryptOpenAlgorithmProvider(&h, algorithm, nullptr, 0))) std::abort();
  return h;
}

// The static is set up once, on the first call, even when several threads arrive together. The
// handle is never closed and lasts as long as the process.
BCRYPT_ALG_HANDLE sha256_provider() {
  static const BCRYPT_ALG_HANDLE h = open_provider(BCRYPT_SHA256_ALGORITHM);
  return h;
}

BCRYPT_ALG_HANDLE rsa_provider() {
  static const BCRYPT_ALG_HANDLE h = open_provider(BCRYPT_RSA_ALGORITHM);
  return h;
}

// Memory that CryptDecodeObjectEx allocates under CRYPT_DECODE_ALLOC_FLAG must be released with
// LocalFree, not delete.
struct LocalFree_ {
  void operator()(void* p) const { LocalFree(p); }
};

}  // namespace

// Owns the CNG key handle. It exists before the key is imported, so an early return from
// `from_pem` destroys it with `key` still null, which the destructor allows for.
struct RsaPublicKey::Impl {
  BCRYPT_KEY_HANDLE key = nullptr;
  int bits = 0;
  std::vector<std::uint8_t> der;
  ~Impl() {
    if (key) BCryptDestroyKey(key);
  }
};

// Once a step fails, `ok` skips the rest, but the hash object is still released before the abort.
// Empty input skips the loop and yields the digest of no bytes.
Sha256Digest sha256(std::span<const std::uint8_t> data) {
  Sha256Digest out{};
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = succeeded(BCryptCreateHash(sha256_provider(), &hash, nullptr, 0, nullptr, 0, 0));
  // BCryptHashData takes a 32-bit length: feed long inputs in pieces.
  const std::uint8_t* p = data.data();
  size_t left = data.size();
  while (ok && left > 0) {
    // At most 1 GiB a piece: 2.5 GiB goes in as 1, 1 and 0.5 GiB, with the same digest as a single
    // call would give.
    const ULONG n = left > 0x40000000u ? 0x40000000u : static_cast<ULONG>(left);
    ok = succeeded(BCryptHashData(hash, const_cast<PUCHAR>(p), n, 0));
    p += n;
    left -= n;
  }
  ok = ok && succeeded(BCryptFinishHash(hash, out.data(), static_cast<ULONG>(out.size()), 0));
  if (hash) BCryptDestroyHash(hash);
  // Hashing memory fails only when the system cannot allocate.
  if (!ok) std::abort();
  return out;
}

Sha256Digest sha256(std::string_view text) {
  return sha256(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// A length beyond 32 bits is refused, since the cast would cut it and leave the tail unfilled. On
// false the buffer must not be used as random data.
bool random_bytes(std::span<std::uint8_t> out) {
  if (out.size() > std::numeric_limits<ULONG>::max()) return false;
  return succeeded(
      BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(out.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

// Unwraps the key layer by layer: PEM text to DER, DER to algorithm and key bits, key bits to a
// CNG blob, blob to a key handle. The first layer that fails decides the failure returned; a
// well-formed key of another algorithm gives `not_rsa`, not `unreadable`.
std::variant<RsaPublicKey, KeyFailure> RsaPublicKey::from_pem(std::string_view pem) {
  // The first PUBLIC KEY block, armour included: the decoder below accepts
  // any armour, so blocks of other kinds must not reach it.
  const size_t begin = pem.find(kPemBegin);
  // The end marker is sought only after the begin marker, so a stray one earlier in the text is
  // ignored. A missing begin marker passes its npos on to the check below.
  const size_t end = begin == std::string_view::npos ? begin : pem.find(kPemEnd, begin + kPemBegin.size());
  if (end == std::string_view::npos) return KeyFailure{KeyFault::unreadable, "no PUBLIC KEY block"};
  const std::string block(pem.substr(begin, end + kPemEnd.size() - begin));
  if (block.size() > std::numeric_limits<DWORD>::max()) return KeyFailure{KeyFault::unreadable, "too long"};

  DWORD der_len = 0;
  // Called twice: without a buffer it only reports the size needed, then it fills the buffer and
  // sets `der_len` to the bytes written, to which `der` is trimmed.
  if (!CryptStringToBinaryA(block.data(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                            &der_len, nullptr, nullptr))
    return KeyFailure{KeyFault::unreadable, failure_text("CryptStringToBinaryA", GetLastError())};
  auto impl = std::make_shared<Impl>();
  impl->der.resize(der_len);
  if (!CryptStringToBinaryA(block.data(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER, impl->der.data(),
                            &der_len, nullptr, nullptr))
    return KeyFailure{KeyFault::unreadable, failure_text("CryptStringToBinaryA", GetLastError())};
  impl->der.resize(der_len);

  CERT_PUBLIC_KEY_INFO* info = nullptr;
  DWORD info_len = 0;
  if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, impl->der.data(),
                           static_cast<DWORD>(impl->der.size()), CRYPT_DECODE_ALLOC_FLAG, nullptr, &info, &info_len))
    return KeyFailure{KeyFault::unreadable, failure_text("CryptDecodeObjectEx", GetLastError())};
  // Must outlive the second decode, which reads the key bits through `info`.
  std::unique_ptr<CERT_PUBLIC_KEY_INFO, LocalFree_> info_owner(info);
  // Only a plain RSA key can verify PKCS #1 v1.5 signatures (an RSA-PSS key
  // is bound to PSS).
  if (!info->Algorithm.pszObjId || std::string_view(info->Algorithm.pszObjId) != kRsaEncryptionOid)
    return KeyFailure{KeyFault::not_rsa, {}};

  BCRYPT_RSAKEY_BLOB* blob = nullptr;
  DWORD blob_len = 0;
  if (!CryptDecodeObjectEx(X509_ASN_ENCODING, CNG_RSA_PUBLIC_KEY_BLOB, info->PublicKey.pbData, info->PublicKey.cbData,
                           CRYPT_DECODE_ALLOC_FLAG, nullptr, &blob, &blob_len))
    return KeyFailure{KeyFault::unreadable, failure_text("CryptDecodeObjectEx", GetLastError())};
  std::unique_ptr<BCRYPT_RSAKEY_BLOB, LocalFree_> blob_owner(blob);
  const NTSTATUS imported = BCryptImportKeyPair(rsa_provider(), nullptr, BCRYPT_RSAPUBLIC_BLOB, &impl->key,
                                                reinterpret_cast<PUCHAR>(blob), blob_len, 0);
  if (!succeeded(imported))
    return KeyFailure{KeyFault::unreadable, failure_text("BCryptImportKeyPair", static_cast<unsigned long>(imported))};
  // The modulus length is in whole bytes: 256 bytes give 2048 bits, and a 2047-bit modulus also
  // counts as 2048.
  impl->bits = static_cast<int>(blob->cbModulus) * 8;
  return RsaPublicKey(std::move(impl));
}

int RsaPublicKey::bits() const { return impl_->bits; }

// The reference points into the shared `Impl` and is valid only while that lives.
const std::vector<std::uint8_t>& RsaPublicKey::der() const { return impl_->der; }

// False covers a signature that does not match as well as a call that fails; the two are not told
// apart.
bool RsaPublicKey::verifies(std::string_view message, std::string_view signature) const {
  if (signature.empty() || signature.size() > std::numeric_limits<ULONG>::max()) return false;
  Sha256Digest digest = sha256(message);
  // Names the hash that the PKCS #1 padding must carry; it has to be the one that made `digest`.
  BCRYPT_PKCS1_PADDING_INFO padding{BCRYPT_SHA256_ALGORITHM};
  // The API takes a non-const pointer, so it gets a copy of the caller's bytes.
  std::vector<UCHAR> sig(signature.begin(), signature.end());
  return succeeded(BCryptVerifySignature(impl_->key, &padding, digest.data(), static_cast<ULONG>(digest.size()),
                                         sig.data(), static_cast<ULONG>(sig.size()), BCRYPT_PAD_PKCS1));
}

}  // namespace calverond::platform
