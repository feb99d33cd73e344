// Password keys and proofs with libsodium: the key is a BLAKE2b hash of the password under
// this program's own context, the proof an HMAC-SHA-256 of the host's nonce under that key,
// checked with libsodium's constant-time verification.
#include "netplay/password.h"

#include <sodium.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace netplay {
namespace {

static_assert(kPasswordKeyBytes == crypto_auth_hmacsha256_KEYBYTES, "key size");
static_assert(kProofBytes == crypto_auth_hmacsha256_BYTES, "proof size");

constexpr char kContext[] = "tarvelix netplay password, version 1";

void start_sodium() {
    // Safe to call more than once; fails only without a source of random numbers.
    if (sodium_init() < 0) std::abort();
}

}  // namespace

PasswordKey password_key(const std::string& password) {
    start_sodium();
    PasswordKey key;
    key.set = true;
    crypto_generichash(key.key, sizeof key.key,
                       reinterpret_cast<const unsigned char*>(password.data()), password.size(),
                       reinterpret_cast<const unsigned char*>(kContext), sizeof kContext - 1);
    return key;
}

bool read_password_file(const std::string& path, PasswordKey* key, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = path + ": cannot read the password file: " + std::strerror(errno);
        return false;
    }
    std::vector<char> text(kMaxPasswordBytes + 2, '\0');
    const std::size_t got = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    std::size_t length = 0;
    while (length < got && text[length] != '\n') ++length;
    if (length > 0 && text[length - 1] == '\r') --length;
    bool good = true;
    if (length == 0) {
        *error = path + ": the password file's first line is empty";
        good = false;
    } else if (length > kMaxPasswordBytes) {
        *error =
            path + ": the password is longer than " + std::to_string(kMaxPasswordBytes) + " bytes";
        good = false;
    } else {
        std::string password(text.data(), length);
        *key = password_key(password);
        sodium_memzero(&password[0], password.size());
    }
    sodium_memzero(text.data(), text.size());
    return good;
}

void make_nonce(std::uint8_t* nonce) {
    start_sodium();
    randombytes_buf(nonce, kNonceBytes);
}

void prove(const PasswordKey& key, const std::uint8_t* nonce, std::uint8_t* proof) {
    start_sodium();
    crypto_auth_hmacsha256(proof, nonce, kNonceBytes, key.key);
}

bool proof_matches(const PasswordKey& key, const std::uint8_t* nonce, const std::uint8_t* proof) {
    start_sodium();
    return crypto_auth_hmacsha256_verify(proof, nonce, kNonceBytes, key.key) == 0;
}

}  // namespace netplay
