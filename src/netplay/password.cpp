// The password with libsodium (see password.h): Argon2id for the key, HMAC-SHA-512-256 for
// the proofs and the messages' tags, BLAKE2b for the connection's key, each under a context
// of this program's own, and libsodium's constant-time comparisons.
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

// Makes keys, proofs and tags from a password through libsodium, and reads that password from a
// file. The order is read_password_file, then derive_key with the host's salt, then prove and
// proof_matches over both nonces, then connection_key, whose result seal and seal_matches use for
// each later message. Both sides must feed in the same bytes in the same order, or nothing
// matches. The functions keep no state between calls; Password and Key own their bytes and wipe
// them when destroyed. The assertions tie this program's sizes to libsodium's, which reads and
// writes through bare pointers.
static_assert(kKeyBytes == crypto_auth_KEYBYTES, "key size");
static_assert(kProofBytes == crypto_auth_BYTES, "proof size");
static_assert(kTagBytes == crypto_auth_BYTES, "tag size");
static_assert(kSaltBytes == crypto_pwhash_SALTBYTES, "salt size");

// The contexts differ so that a hash made for one purpose never has the same input as one for the
// other. Changing either text makes machines disagree on every proof or key.
constexpr char kProofContext[] = "tarvelix netplay proof, version 2";
constexpr char kConnectionContext[] = "tarvelix netplay connection, version 2";

// Called at the start of the functions that need libsodium, so that callers need no set-up step.
// Going on without random numbers would make nonces and salts worthless, hence the abort.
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
        // This first read is still non-blocking: with no writer it returns 0 at once, where a
        // blocking read could hang. With a writer that has sent nothing yet it fails, got becomes
        // 0 and the loop below waits for the bytes.
        const ssize_t first = ::read(handle, text->data(), text->size());
        if (first == 0) {
            *problem = "nothing writes to this FIFO";
            good = false;
        }
        *got = first > 0 ? static_cast<std::size_t>(first) : 0;
    }
    // From here reads may block, so that a slow writer's bytes are awaited rather than reported as
    // an error.
    if (good && ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK) != 0) good = false;
    // A pipe may hand over a line in parts, so reading goes on until a newline is among the bytes
    // got, the buffer is full or the input ends.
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

Password::Password(const std::string& text) {
    // Longer text is cut to the array's size without notice; read_password_file refuses such a
    // password before it gets here.
    size_ = std::min(text.size(), kMaxPasswordBytes);
    std::memcpy(bytes_, text.data(), size_);
}

Password::Password(const Password& other) : size_(other.size_) {
    std::memcpy(bytes_, other.bytes_, size_);
}

Password& Password::operator=(const Password& other) {
    // Without this test, wiping would erase the very bytes about to be copied.
    if (this == &other) return *this;
    // Wiping first matters when the new password is shorter: the tail of the old one would
    // otherwise stay behind size_.
    wipe();
    size_ = other.size_;
    std::memcpy(bytes_, other.bytes_, size_);
    return *this;
}

Password::~Password() {
    wipe();
}

void Password::wipe() {
    start_sodium();
    // A plain memset before destruction may be optimized away; sodium_memzero is not.
    sodium_memzero(bytes_, sizeof bytes_);
    size_ = 0;
}

Key::~Key() {
    sodium_memzero(bytes, sizeof bytes);
}

bool read_password_file(const std::string& path, Password* password, std::string* error) {
    // Two bytes more than the longest password leave room for "\r\n" after it. A line of 1025
    // bytes is therefore seen as too long instead of being cut to fit.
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
        std::string read(text.data(), length);
        *password = Password(read);
        // The string is one more copy of the password, so it is wiped as well; the temporary
        // Password wipes itself.
        sodium_memzero(&read[0], read.size());
    }
    sodium_memzero(text.data(), text.size());
    return good;
}

void make_nonce(std::uint8_t* nonce) {
    start_sodium();
    randombytes_buf(nonce, kNonceBytes);
}

void make_salt(std::uint8_t* salt) {
    start_sodium();
    randombytes_buf(salt, kSaltBytes);
}

std::uint32_t random_number() {
    start_sodium();
    return randombytes_random();
}

// Both sides get the same key only with the same password, salt, limits and algorithm, so a change
// to the limits is a change of protocol. It is slow by design: call it once and keep the key.
bool derive_key(const Password& password, const std::uint8_t* salt, Key* key) {
    start_sodium();
    return crypto_pwhash(key->bytes, sizeof key->bytes,
                         reinterpret_cast<const char*>(password.bytes()), password.size(), salt,
                         crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                         crypto_pwhash_ALG_ARGON2ID13) == 0;
}

namespace {

// What a proof covers: the context, the side, and both nonces.
void proof_text(Side side, const std::uint8_t* host_nonce, const std::uint8_t* joiner_nonce,
                std::uint8_t* text) {
    // The layout is the context without its final zero (33 bytes), the side (1), the host's nonce
    // (16) and the joiner's (16), 66 in all, the size that kProofTextBytes computes. The host's
    // nonce comes first whichever side is proving.
    std::memcpy(text, kProofContext, sizeof kProofContext - 1);
    std::uint8_t* at = text + sizeof kProofContext - 1;
    *at++ = static_cast<std::uint8_t>(side);
    std::memcpy(at, host_nonce, kNonceBytes);
    std::memcpy(at + kNonceBytes, joiner_nonce, kNonceBytes);
}

constexpr std::size_t kProofTextBytes = sizeof kProofContext - 1 + 1 + 2 * kNonceBytes;

}  // namespace

void prove(const Key& key, Side side, const std::uint8_t* host_nonce,
           const std::uint8_t* joiner_nonce, std::uint8_t* proof) {
    start_sodium();
    std::uint8_t text[kProofTextBytes];
    proof_text(side, host_nonce, joiner_nonce, text);
    crypto_auth(proof, text, sizeof text, key.bytes);
}

bool proof_matches(const Key& key, Side side, const std::uint8_t* host_nonce,
                   const std::uint8_t* joiner_nonce, const std::uint8_t* proof) {
    start_sodium();
    std::uint8_t text[kProofTextBytes];
    proof_text(side, host_nonce, joiner_nonce, text);
    // The proof is computed anew from the same text; 0 from libsodium means that it matched.
    return crypto_auth_verify(proof, text, sizeof text, key.bytes) == 0;
}

Key connection_key(const Key& key, const std::uint8_t* host_nonce,
                   const std::uint8_t* joiner_nonce) {
    start_sodium();
    // No side goes in here, unlike in a proof, because both ends must arrive at one and the same
    // key. Fresh nonces give each connection its own key even when the password's key stays the
    // same.
    std::uint8_t text[sizeof kConnectionContext - 1 + 2 * kNonceBytes];
    std::memcpy(text, kConnectionContext, sizeof kConnectionContext - 1);
    std::memcpy(text + sizeof kConnectionContext - 1, host_nonce, kNonceBytes);
    std::memcpy(text + sizeof kConnectionContext - 1 + kNonceBytes, joiner_nonce, kNonceBytes);
    Key made;
    crypto_generichash(made.bytes, sizeof made.bytes, text, sizeof text, key.bytes,
                       sizeof key.bytes);
    return made;
}

namespace {

void tag_of(const Key& key, Side from, const std::uint8_t* message, std::size_t size,
            std::uint8_t* tag) {
    // Hashing in parts puts the side before the message without copying it. The side byte is not
    // sent: the receiver supplies the side it expects, so a message sent back to its sender fails.
    crypto_auth_hmacsha512256_state state;
    crypto_auth_hmacsha512256_init(&state, key.bytes, sizeof key.bytes);
    const std::uint8_t side = static_cast<std::uint8_t>(from);
    crypto_auth_hmacsha512256_update(&state, &side, 1);
    crypto_auth_hmacsha512256_update(&state, message, size);
    crypto_auth_hmacsha512256_final(&state, tag);
}

}  // namespace

void seal(const Key& key, Side from, const std::uint8_t* message, std::size_t size,
          std::uint8_t* tag) {
    start_sodium();
    tag_of(key, from, message, size, tag);
}

bool seal_matches(const Key& key, Side from, const std::uint8_t* message, std::size_t size,
                  const std::uint8_t* tag) {
    start_sodium();
    std::uint8_t expected[kTagBytes];
    tag_of(key, from, message, size, expected);
    // An ordinary memcmp may stop at the first differing byte, and its timing would tell how much
    // of a tag was right.
    return sodium_memcmp(expected, tag, kTagBytes) == 0;
}

}  // namespace netplay
