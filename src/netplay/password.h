// The join password and what is made of it with libsodium. The host picks a random salt;
// both sides make a key of the password and that salt with a slow password hash
// (crypto_pwhash), so that a captured join gives no fast way to guess offline; each side
// proves it holds the key by a keyed hash of both sides' nonces, so that the host proves
// itself to the joiner as well; and every message after the join is authenticated with a
// key of the connection's own made from the password's key and those nonces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "netplay/messages.h"

namespace netplay {

constexpr std::size_t kMaxPasswordBytes = 1024;
constexpr int kKeyBytes = 32;
constexpr int kTagBytes = 32;  // the authentication appended to each message after the join

// A password as a machine holds it: its bytes, wiped from memory when it goes.
class Password {
  public:
    Password() = default;
    explicit Password(const std::string& text);
    Password(const Password& other);
    Password& operator=(const Password& other);
    ~Password();

    bool set() const { return size_ > 0; }
    const std::uint8_t* bytes() const { return bytes_; }
    std::size_t size() const { return size_; }

  private:
    void wipe();
    std::uint8_t bytes_[kMaxPasswordBytes] = {};
    std::size_t size_ = 0;
};

struct Key {
    std::uint8_t bytes[kKeyBytes] = {};
    ~Key();
};

// Which side speaks: each proves and authenticates as itself, so that nothing one side sent
// counts when sent back to it.
enum class Side : std::uint8_t { kHost = 1, kJoiner = 2 };

// Reads the password from the first line of path (its line end dropped); the text read is
// wiped from memory. False with a message for an unreadable file, an empty first line or
// one longer than kMaxPasswordBytes. The message never holds the password.
bool read_password_file(const std::string& path, Password* password, std::string* error);

// Random bytes for a nonce (kNonceBytes) or a salt (kSaltBytes), or a number.
void make_nonce(std::uint8_t* nonce);
void make_salt(std::uint8_t* salt);
std::uint32_t random_number();

// The slow hash of password and salt (Argon2id at libsodium's interactive limits: about a
// tenth of a second and 64 MiB). False only when the memory cannot be had.
bool derive_key(const Password& password, const std::uint8_t* salt, Key* key);

// side's proof that it holds key, for the join with these nonces.
void prove(const Key& key, Side side, const std::uint8_t* host_nonce,
           const std::uint8_t* joiner_nonce, std::uint8_t* proof);
// Whether proof is side's for key and these nonces, compared in constant time.
bool proof_matches(const Key& key, Side side, const std::uint8_t* host_nonce,
                   const std::uint8_t* joiner_nonce, const std::uint8_t* proof);

// The connection's own key, for authenticating its messages.
Key connection_key(const Key& key, const std::uint8_t* host_nonce,
                   const std::uint8_t* joiner_nonce);
// The tag (kTagBytes) of a message from side, under the connection's key.
void seal(const Key& key, Side from, const std::uint8_t* message, std::size_t size,
          std::uint8_t* tag);
bool seal_matches(const Key& key, Side from, const std::uint8_t* message, std::size_t size,
                  const std::uint8_t* tag);

}  // namespace netplay
