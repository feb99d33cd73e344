// Password keys and proofs with libsodium: the key is a BLAKE2b hash of the password under
// this program's own context, the proof an HMAC-SHA-256 of the host's nonce under that key,
// checked with libsodium's constant-time verification.
#include "netplay/password.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

// Reads into text until it is full, a line ends or the input does. The open never waits: a
// FIFO without a writer is refused, and one with a writer is then read as it comes, as a
// pipe from the shell is. A directory is refused rather than read as an empty file.
bool read_first_bytes(const std::string& path, std::vector<char>* text, std::size_t* got,
                      std::string* problem) {
    const int handle = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle < 0) {
        *problem = std::strerror(errno);
        return false;
    }
    struct stat info;
    bool good = ::fstat(handle, &info) == 0;
    if (good && S_ISDIR(info.st_mode)) {
        *problem = "it is a directory";
        good = false;
    }
    if (good && S_ISFIFO(info.st_mode)) {
        const ssize_t first = ::read(handle, text->data(), text->size());
        if (first == 0) {
            *problem = "nothing writes to this FIFO";
            good = false;
        }
        *got = first > 0 ? static_cast<std::size_t>(first) : 0;
    }
    if (good && ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK) != 0) good = false;
    while (good && *got < text->size() &&
           std::find(text->begin(), text->begin() + static_cast<long>(*got), '\n') ==
               text->begin() + static_cast<long>(*got)) {
        const ssize_t part = ::read(handle, text->data() + *got, text->size() - *got);
        if (part < 0 && errno == EINTR) continue;
        if (part < 0) {
            *problem = std::strerror(errno);
            good = false;
        }
        if (part <= 0) break;
        *got += static_cast<std::size_t>(part);
    }
    ::close(handle);
    return good;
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
    std::vector<char> text(kMaxPasswordBytes + 2, '\0');
    std::size_t got = 0;
    std::string problem;
    if (!read_first_bytes(path, &text, &got, &problem)) {
        *error = path + ": cannot read the password file: " + problem;
        return false;
    }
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
