// The join password: read from a file, kept only as a key derived from it, and proved by
// answering the host's random challenge, so that it never travels or stays in the clear.
#pragma once

#include <cstdint>
#include <string>

#include "netplay/messages.h"

namespace netplay {

constexpr int kPasswordKeyBytes = 32;
constexpr std::size_t kMaxPasswordBytes = 1024;

// A password as machines hold it: the key derived from it, or none.
struct PasswordKey {
    bool set = false;
    std::uint8_t key[kPasswordKeyBytes] = {};
};

// Derives the key from the password's bytes and wipes nothing it does not own.
PasswordKey password_key(const std::string& password);

// Reads the password from the first line of path (its line end dropped) and derives its
// key; the text read is wiped from memory. False with a message for an unreadable file, an
// empty first line or one longer than kMaxPasswordBytes. The message never holds the
// password.
bool read_password_file(const std::string& path, PasswordKey* key, std::string* error);

// Random bytes for a challenge.
void make_nonce(std::uint8_t* nonce);

// The answer to a challenge: a keyed hash of the nonce.
void prove(const PasswordKey& key, const std::uint8_t* nonce, std::uint8_t* proof);

// Whether proof answers the challenge nonce for key, compared in constant time.
bool proof_matches(const PasswordKey& key, const std::uint8_t* nonce, const std::uint8_t* proof);

}  // namespace netplay
