// Passwords: the proof of one password answers its own challenge only, and the password file
// gives its first line, never showing it in a message.
#include "netplay/password.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/file_bytes.h"

namespace netplay {
namespace {

// The key is the slow hash of the password and the host's salt; a proof answers only its
// key, side and both nonces; a tag only its key, side and message.
TEST(Password, AProofAnswersOnlyItsPasswordSideAndNonces) {
    const std::uint8_t salt[kSaltBytes] = {9};
    const std::uint8_t other_salt[kSaltBytes] = {8};
    // Bytes not listed are zero, so the two nonces differ in their first three bytes, and the two
    // salts above in their first byte alone.
    std::uint8_t host_nonce[kNonceBytes] = {1, 2, 3};
    std::uint8_t joiner_nonce[kNonceBytes] = {4, 5, 6};
    Key key;
    Key same;
    Key other_password;
    Key other_salted;
    ASSERT_TRUE(derive_key(Password("swordfish"), salt, &key));
    ASSERT_TRUE(derive_key(Password("swordfish"), salt, &same));
    // Differs from the right password in the case of its last letter, so a derivation that folded
    // case or cut the end off would be caught when its key is tried below.
    ASSERT_TRUE(derive_key(Password("swordfisH"), salt, &other_password));
    ASSERT_TRUE(derive_key(Password("swordfish"), other_salt, &other_salted));
    // Built from a pointer range, the strings keep zero bytes, so the whole key is compared and
    // not just the part before the first zero.
    EXPECT_EQ(std::string(key.bytes, key.bytes + kKeyBytes),
              std::string(same.bytes, same.bytes + kKeyBytes));
    EXPECT_NE(std::string(key.bytes, key.bytes + kKeyBytes),
              std::string(other_salted.bytes, other_salted.bytes + kKeyBytes));
    std::uint8_t proof[kProofBytes];
    prove(key, Side::kJoiner, host_nonce, joiner_nonce, proof);
    // Checked with the key derived a second time, as the other machine would hold it: the match
    // rests on equal bytes, not on one shared object.
    EXPECT_TRUE(proof_matches(same, Side::kJoiner, host_nonce, joiner_nonce, proof));
    EXPECT_FALSE(proof_matches(same, Side::kHost, host_nonce, joiner_nonce, proof));
    EXPECT_FALSE(proof_matches(other_password, Side::kJoiner, host_nonce, joiner_nonce, proof));
    EXPECT_FALSE(proof_matches(other_salted, Side::kJoiner, host_nonce, joiner_nonce, proof));
    // Both nonces are right but swapped, so the proof must bind each to its place and not just to
    // the pair.
    EXPECT_FALSE(proof_matches(same, Side::kJoiner, joiner_nonce, host_nonce, proof));
    // One flipped bit in the last byte; a comparison that stopped early would still accept this
    // proof.
    proof[kProofBytes - 1] ^= 1;
    EXPECT_FALSE(proof_matches(same, Side::kJoiner, host_nonce, joiner_nonce, proof));

    const Key connection = connection_key(key, host_nonce, joiner_nonce);
    const std::uint8_t message[] = {11, 1, 0, 0, 0};
    std::uint8_t tag[kTagBytes];
    seal(connection, Side::kJoiner, message, sizeof message, tag);
    EXPECT_TRUE(seal_matches(connection, Side::kJoiner, message, sizeof message, tag));
    EXPECT_FALSE(seal_matches(connection, Side::kHost, message, sizeof message, tag));
    // The password's key must not open what the connection's key sealed, though the one is derived
    // from the other.
    EXPECT_FALSE(seal_matches(key, Side::kJoiner, message, sizeof message, tag));
    EXPECT_FALSE(seal_matches(connection, Side::kJoiner, message, sizeof message - 1, tag));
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
        // A writable array, because mkdtemp puts the real name over the X's in place.
        char scratch[] = "/tmp/tarvelix-password-XXXXXX";
        ASSERT_NE(mkdtemp(scratch), nullptr);
        dir_ = scratch;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Each call uses the same path, so a test must read one text before it asks for the next.
    std::string file(const std::string& text) {
        const std::string path = dir_ + "/password";
        test_files::write_file(path, text);
        return path;
    }
    std::string dir_;
};

TEST_F(PasswordFile, TheFirstLineIsThePassword) {
    // The exact comparison below also proves that neither "\n" nor the "\r" before it stays in the
    // password.
    for (const char* text : {"swordfish", "swordfish\n", "swordfish\r\nsecond line\n"}) {
        Password key;
        std::string error;
        ASSERT_TRUE(read_password_file(file(text), &key, &error)) << error;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(key.bytes()), key.size()), "swordfish")
            << text;
    }
}

TEST_F(PasswordFile, AnEmptyOrHugeOrMissingFileIsRefusedWithoutShowingIt) {
    const std::string huge(kMaxPasswordBytes + 1, 'x');
    // The second text has an empty first line: the word on its next line must neither stand in for
    // the password nor turn up in the error. The third is one byte over the limit.
    for (const std::string& text : {std::string(""), std::string("\nswordfish\n"), huge}) {
        Password key;
        std::string error;
        EXPECT_FALSE(read_password_file(file(text), &key, &error));
        // A refused read must leave the key unset, so that a caller cannot go on with part of a
        // password.
        EXPECT_FALSE(key.set());
        EXPECT_NE(error.find(dir_ + "/password"), std::string::npos) << error;
        EXPECT_EQ(error.find("swordfish"), std::string::npos) << error;
        EXPECT_EQ(error.find(huge), std::string::npos);
    }
    Password key;
    std::string error;
    EXPECT_FALSE(read_password_file(dir_ + "/none", &key, &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

// Before, a FIFO without a writer blocked the open for ever, and a directory was read as an
// empty first line.
TEST_F(PasswordFile, AFifoWithoutAWriterAndADirectoryAreRefusedAtOnce) {
    const std::string fifo = dir_ + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {fifo, fifo + ": cannot read the password file: nothing writes to this FIFO"},
        {dir_, dir_ + ": cannot read the password file: it is a directory"},
    };
    for (const auto& c : cases) {
        // The read runs in a child, so a blocked open cannot hang the test program: after two
        // seconds SIGALRM kills the child, WIFEXITED is false and the case fails.
        const pid_t child = fork();
        if (child == 0) {
            alarm(2);
            Password key;
            std::string error;
            // A failed expectation in the child would not reach the parent's results, so the
            // outcome travels as the exit status and the wrong text goes to stderr.
            const bool refused = !read_password_file(c.path, &key, &error) && error == c.error;
            if (!refused) std::fprintf(stderr, "%s\n", error.c_str());
            // Unlike a return or exit, _exit runs neither TearDown, which would remove the
            // directory the parent still uses, nor the exit handlers copied from the parent.
            _exit(refused ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.path << ": " << status;
    }
}

TEST_F(PasswordFile, AFifoWithAWriterIsReadAsAPipeIs) {
    const std::string fifo = dir_ + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        const int handle = open(fifo.c_str(), O_WRONLY);
        usleep(100000);  // the reader finds the writer there before any byte
        // Ten bytes are the nine letters and the newline.
        const bool written = handle >= 0 && write(handle, "swordfish\n", 10) == 10;
        _exit(written ? 0 : 1);
    }
    // The writer's open waits for this reader; a reader opening first finds no writer yet.
    const int reader = open(fifo.c_str(), O_RDONLY);
    // This handle reads nothing, so it takes no bytes from the call under test; held open until
    // that call returns, it keeps the FIFO from being without a reader, which would end the writer
    // with SIGPIPE.
    ASSERT_GE(reader, 0);
    Password key;
    std::string error;
    // An expectation rather than an assertion, so that a failure still closes the handle and reaps
    // the writer.
    EXPECT_TRUE(read_password_file(fifo, &key, &error)) << error;
    close(reader);
    int status = 0;
    waitpid(writer, &status, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(key.bytes()), key.size()), "swordfish");
}

}  // namespace
}  // namespace netplay
