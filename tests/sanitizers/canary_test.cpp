// Proof that the sanitizers are on in this build: each case does something they must
// catch, in a child process, and expects their report. Built only with the sanitizers,
// so a build that lost them fails here.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Keeps the compiler from seeing through the faulty operations below.
volatile int g_opaque_index = 16;
volatile int g_opaque_int = INT_MAX;

TEST(SanitizerCanary, AddressSanitizerCatchesAUseAfterFree) {
    EXPECT_DEATH(
        {
            char* volatile block = static_cast<char*>(std::malloc(16));
            std::free(block);
            block[g_opaque_index % 16] = 1;
        },
        "heap-use-after-free");
}

TEST(SanitizerCanary, UndefinedBehaviorSanitizerCatchesASignedOverflow) {
    EXPECT_DEATH(
        {
            const int sum = g_opaque_int + 1;
            g_opaque_int = sum;
        },
        "signed integer overflow");
}

TEST(SanitizerCanary, LeakSanitizerCatchesALeakAtExit) {
    EXPECT_EXIT(
        {
            void* volatile leaked = std::malloc(64);
            std::memset(leaked, 0, 64);
            leaked = nullptr;
            std::exit(0);
        },
        // LeakSanitizer fails the exit with its own status, or aborts when told to.
        [](int status) {
            return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0);
        },
        "detected memory leaks");
}

}  // namespace
