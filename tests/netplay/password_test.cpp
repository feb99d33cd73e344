// Passwords: the proof of one password answers its own challenge only, and the password file
// gives its first line, never showing it in a message.
#include "netplay/password.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/file_bytes.h"

namespace netplay {
namespace {

// Checks password keys from both ends: a key made by password_key signs a nonce through prove, and
// proof_matches checks that proof against a second key. The fixture below writes password files
// into a scratch directory and reads them with read_password_file. The resulting keys are compared
// through such proofs, and refusals through their error text.
TEST(Password, AProofAnswersOnlyItsPasswordAndNonce) {
    std::uint8_t nonce[kNonceBytes] = {1, 2, 3};
    std::uint8_t other_nonce[kNonceBytes] = {1, 2, 4};
    std::uint8_t proof[kProofBytes];
    const PasswordKey key = password_key("swordfish");
    prove(key, nonce, proof);
    EXPECT_TRUE(proof_matches(password_key("swordfish"), nonce, proof));
    // A change of case or a trailing space makes another password: neither is folded or trimmed
    // away.
    EXPECT_FALSE(proof_matches(password_key("swordfisH"), nonce, proof));
    EXPECT_FALSE(proof_matches(password_key("swordfish "), nonce, proof));
    EXPECT_FALSE(proof_matches(key, other_nonce, proof));
    // One flipped bit in the last byte must be enough, which catches a comparison that stops short
    // of the full length.
    proof[kProofBytes - 1] ^= 1;
    EXPECT_FALSE(proof_matches(key, nonce, proof));
}

TEST(Password, NoncesDiffer) {
    std::uint8_t a[kNonceBytes];
    std::uint8_t b[kNonceBytes];
    make_nonce(a);
    make_nonce(b);
    EXPECT_NE(std::string(a, a + kNonceBytes), std::string(b, b + kNonceBytes));
}

class PasswordFile : public ::testing::Test {
  protected:
    void SetUp() override {
        char scratch[] = "/tmp/tarvelix-password-XXXXXX";
        ASSERT_NE(mkdtemp(scratch), nullptr);
        dir_ = scratch;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // The path is the same for each text, and the refusal test looks for it in the error message.
    std::string file(const std::string& text) {
        const std::string path = dir_ + "/password";
        test_files::write_file(path, text);
        return path;
    }
    std::string dir_;
};

TEST_F(PasswordFile, TheFirstLineIsThePassword) {
    // No line end, LF, and CRLF with a further line must all give the same key, so neither the CR
    // nor the second line may enter it.
    for (const char* text : {"swordfish", "swordfish\n", "swordfish\r\nsecond line\n"}) {
        PasswordKey key;
        std::string error;
        ASSERT_TRUE(read_password_file(file(text), &key, &error)) << error;
        std::uint8_t nonce[kNonceBytes] = {9};
        std::uint8_t proof[kProofBytes];
        prove(key, nonce, proof);
        EXPECT_TRUE(proof_matches(password_key("swordfish"), nonce, proof)) << text;
    }
}

TEST_F(PasswordFile, AnEmptyOrHugeOrMissingFileIsRefusedWithoutShowingIt) {
    const std::string huge(kMaxPasswordBytes + 1, 'x');
    // The middle text has a password in its second line, but its empty first line decides. The
    // huge one is a single byte over the limit.
    for (const std::string& text : {std::string(""), std::string("\nswordfish\n"), huge}) {
        PasswordKey key;
        std::string error;
        EXPECT_FALSE(read_password_file(file(text), &key, &error));
        // A refused file must leave the key unset, so a caller can't go on with half a password.
        EXPECT_FALSE(key.set);
        EXPECT_NE(error.find(dir_ + "/password"), std::string::npos) << error;
        EXPECT_EQ(error.find("swordfish"), std::string::npos) << error;
        EXPECT_EQ(error.find(huge), std::string::npos);
    }
    PasswordKey key;
    std::string error;
    EXPECT_FALSE(read_password_file(dir_ + "/none", &key, &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

}  // namespace
}  // namespace netplay
