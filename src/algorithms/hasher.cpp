// SPDX-License-Identifier: MIT
#include "algorithms/hasher.h"

#if ZORV_DIGEST_LIBRARIES
#include <blake2.h>
#endif
#if ZORV_OPENSSL
#include <openssl/err.h>
#include <openssl/evp.h>
#endif

#include <algorithm>
#include <array>
#include <mutex>
#include <string>

#include "engine/md5.h"

namespace {

#if ZORV_OPENSSL
// Takes the oldest error in OpenSSL's queue and then empties the queue, so that what is left of
// this failure is not reported as the cause of a later one. With nothing queued, the words are
// just `what`.
std::string OpenSslWords(const char* what) {
    std::string words = what;
    if (const unsigned long error = ERR_get_error()) {
        char text[256];
        ERR_error_string_n(error, text, sizeof text);
        words += ": ";
        words += text;
    }
    ERR_clear_error();
    return words;
}

// OpenSSL's name of each algorithm it gives, in the order of DigestAlgorithm.
constexpr const char* kOpenSslNames[] = {nullptr, "SHA1", "SHA2-224", "SHA2-256", "SHA2-384", "SHA2-512", "BLAKE2B-512"};

// Fetched once for the program's life: a fetch looks the algorithm up among the providers, far
// too slow to do for each of a list's many small files.
const EVP_MD* FetchedDigest(DigestAlgorithm algorithm) {
    // Both arrays are indexed by the enum's value, as kOpenSslNames is, so the three must keep one
    // order. MD5's slot has no name; callers ask IsOpenSslKind first, which turns MD5 away.
    static std::array<EVP_MD*, std::size(kOpenSslNames)> fetched{};
    static std::once_flag once[std::size(kOpenSslNames)];
    const auto index = static_cast<std::size_t>(algorithm);
    // A fetch that fails gives null rather than throwing, so the flag counts as used: the
    // algorithm is not looked up again, and every later call throws below.
    std::call_once(once[index], [&] { fetched[index] = EVP_MD_fetch(nullptr, kOpenSslNames[index], nullptr); });
    if (!fetched[index]) throw DigestUnavailable(OpenSslWords(kOpenSslNames[index]));
    return fetched[index];
}

// BLAKE2b goes to OpenSSL only at 512 bits, the one length its name table holds; BLAKE2b-256, say,
// falls through to blake2b_init.
bool IsOpenSslKind(DigestKind kind) {
    return kind.algorithm != DigestAlgorithm::MD5 && (kind.algorithm != DigestAlgorithm::BLAKE2b || kind.bits == 512);
}
#endif

}  // namespace

struct Hasher::State {
    // Exactly one of them, by the kind.
    MD5Context md5;
#if ZORV_OPENSSL
    // Doubles as the mark of an OpenSSL kind: Update and Final test it for null to choose their
    // branch, after MD5 and before BLAKE2b.
    EVP_MD_CTX* evp = nullptr;

    // Freeing null does nothing, so this suits the other kinds too. It also runs when the
    // constructor throws, since state_ is complete by then.
    ~State() { EVP_MD_CTX_free(evp); }
#endif
#if ZORV_DIGEST_LIBRARIES
    blake2b_state blake2b;
#endif
};

Hasher::Hasher(DigestKind kind) : kind_(kind), state_(std::make_unique<State>()) {
    // SHA256 with 128 bits is refused, as its table entry says 256. A negative BLAKE2b length
    // turns into a huge unsigned one and fails the range. Final relies on this check: no digest
    // outgrows the 64 bytes of Digest.
    if (kind.algorithm == DigestAlgorithm::BLAKE2b ? !IsBlake2bLength(static_cast<std::uint64_t>(kind.bits))
                                                    : kind.bits != InfoOf(kind.algorithm).bits) {
        throw std::invalid_argument(ShownNameOf(kind) + ": no such digest length");
    }
    if (kind.algorithm == DigestAlgorithm::MD5) {
        MD5Init(state_->md5);
    } else if (!IsInThisBuild(kind.algorithm)) {
        throw DigestUnavailable(ShownNameOf(kind) + ": not in this build of the program");
#if ZORV_OPENSSL
    } else if (IsOpenSslKind(kind)) {
        const EVP_MD* digest = FetchedDigest(kind.algorithm);
        state_->evp = EVP_MD_CTX_new();
        if (!state_->evp || !EVP_DigestInit_ex2(state_->evp, digest, nullptr)) {
            throw DigestUnavailable(OpenSslWords(kOpenSslNames[static_cast<int>(kind.algorithm)]));
        }
#endif
#if ZORV_DIGEST_LIBRARIES
    } else if (blake2b_init(&state_->blake2b, static_cast<std::size_t>(kind.bits / 8)) != 0) {
        throw DigestUnavailable(ShownNameOf(kind) + ": libb2 cannot start it");
#endif
    }
}

// Defaulted here because unique_ptr can delete a State only where its definition is known. A
// moved-from hasher holds no state: assign to it or destroy it, but do not call Update or Final.
Hasher::Hasher(Hasher&&) noexcept = default;
Hasher& Hasher::operator=(Hasher&&) noexcept = default;
Hasher::~Hasher() = default;

void Hasher::Update(std::span<const std::uint8_t> bytes) {
    if (kind_.algorithm == DigestAlgorithm::MD5) {
        MD5Update(state_->md5, std::as_bytes(bytes));
#if ZORV_OPENSSL
    } else if (state_->evp) {
        if (!EVP_DigestUpdate(state_->evp, bytes.data(), bytes.size())) throw DigestUnavailable(OpenSslWords("EVP_DigestUpdate"));
#endif
#if ZORV_DIGEST_LIBRARIES
    } else if (blake2b_update(&state_->blake2b, bytes.data(), bytes.size()) != 0) {
        throw DigestUnavailable(ShownNameOf(kind_) + ": libb2 failed");
#endif
    }
}

Digest Hasher::Final() {
    Digest digest;
    // Set before the branches because they read it: OpenSSL's reported size must equal it (256
    // bits, 32 bytes), and libb2 is told it both to finish and to start again.
    digest.size = static_cast<std::size_t>(kind_.bits / 8);
    if (kind_.algorithm == DigestAlgorithm::MD5) {
        MD5Digest md5;
        MD5Final(state_->md5, md5);
        digest = DigestOfMD5(md5);
        MD5Init(state_->md5);
#if ZORV_OPENSSL
    } else if (state_->evp) {
        unsigned int size = 0;
        // The order matters: the digest is taken out first, then the context restarted, as a
        // finished one takes no more bytes. The null type keeps the algorithm already set.
        if (!EVP_DigestFinal_ex(state_->evp, digest.bytes, &size) || size != digest.size ||
            !EVP_DigestInit_ex2(state_->evp, nullptr, nullptr)) {
            throw DigestUnavailable(OpenSslWords("EVP_DigestFinal_ex"));
        }
#endif
#if ZORV_DIGEST_LIBRARIES
    } else if (blake2b_final(&state_->blake2b, digest.bytes, digest.size) != 0 ||
               blake2b_init(&state_->blake2b, digest.size) != 0) {
        throw DigestUnavailable(ShownNameOf(kind_) + ": libb2 failed");
#endif
    }
    return digest;
}

Digest DigestOfMD5(const MD5Digest& md5) {
    Digest digest;
    std::copy(std::begin(md5.Bytes), std::end(md5.Bytes), digest.bytes);
    digest.size = sizeof md5.Bytes;
    return digest;
}

Digest DigestOf(DigestKind kind, std::span<const std::uint8_t> bytes) {
    Hasher hasher(kind);
    hasher.Update(bytes);
    return hasher.Final();
}

bool IsInThisBuild(DigestAlgorithm algorithm) {
    // Answered ahead of the build switches, since the MD5 engine is compiled in whatever they say.
    if (algorithm == DigestAlgorithm::MD5) return true;
#if !ZORV_DIGEST_LIBRARIES
    if (algorithm == DigestAlgorithm::BLAKE2b) return false;
#endif
#if ZORV_OPENSSL
    return true;
#else
    return false;
#endif
}
