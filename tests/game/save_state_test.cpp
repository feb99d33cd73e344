// Save states in one process: a state refused late, after its checksum matched, changes
// nothing; and one loaded over a game played further gives back the game as it was saved.
#include "game/save_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/core.h"
#include "game/worm.h"
#include "game_fixture.h"
#include "tarvelix/headless.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace {

class SaveState : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        game_test::write_file("default.pal", game_test::test_palette());
        game_test::write_file("creator.pal", game_test::test_palette());
        game_test::write_file("creator", {1, 0, 1, 0, 9});
        game_test::write_file("fontcmca.dat", game_test::corner_dot_font());
        testing::internal::CaptureStdout();
        game::start_game("25");
        for (int step = 0; step < 40; ++step) game::advance();
    }
    void TearDown() override {
        game::end_game();
        testing::internal::GetCapturedStdout();
        GameTest::TearDown();
    }

    // What a load must leave alone or put back: the worms, the picture drawn and shown.
    struct Snapshot {
        std::vector<std::uint8_t> worms, buffer, shown;
        long frames;
        bool operator==(const Snapshot& o) const {
            return worms == o.worms && buffer == o.buffer && shown == o.shown && frames == o.frames;
        }
    };
    static Snapshot snapshot() {
        const auto* worms = reinterpret_cast<const std::uint8_t*>(player);
        const std::uint8_t* shown = tarvelix::headless::video_memory();
        return {{worms, worms + sizeof player},
                {Vesa.buffert, Vesa.buffert + sizeof Vesa.buffert},
                {shown, shown + 1024 * 768},
                game::core.frames_read};
    }
};

TEST_F(SaveState, ARefusedStateChangesNothing) {
    std::vector<std::uint8_t> state;
    std::string error;
    ASSERT_TRUE(game::save_state(&state, &error)) << error;
    for (int step = 0; step < 30; ++step) game::advance();
    const Snapshot before = snapshot();

    // A colour component past 63 in the registers kept with the last picture, the part read
    // last but for the BIOS data area and the clock, with the checksum made to match.
    constexpr std::size_t kChecksum = 8, kBiosAndClock = 256 + 16, kRegisters = 768;
    state[state.size() - kChecksum - kBiosAndClock - kRegisters] = 64;
    const std::uint64_t sum = game::state_checksum(state.data(), state.size() - kChecksum);
    for (int i = 0; i < 8; ++i)
        state[state.size() - 8 + i] = static_cast<std::uint8_t>(sum >> 8 * i);

    EXPECT_FALSE(game::load_state(state.data(), state.size(), &error));
    EXPECT_EQ(error, "the save state holds values no game has");
    EXPECT_TRUE(snapshot() == before);
}

TEST_F(SaveState, ALoadGivesBackTheGameAsSaved) {
    std::vector<std::uint8_t> state;
    std::string error;
    ASSERT_TRUE(game::save_state(&state, &error)) << error;
    const Snapshot saved = snapshot();
    for (int step = 0; step < 30; ++step) game::advance();
    ASSERT_FALSE(snapshot() == saved);
    ASSERT_TRUE(game::load_state(state.data(), state.size(), &error)) << error;
    EXPECT_TRUE(snapshot() == saved);
    std::vector<std::uint8_t> again;
    ASSERT_TRUE(game::save_state(&again, &error));
    EXPECT_TRUE(again == state) << "saved again, the state is the same bytes";
}

// The worms after each of `steps` steps from where the core is; no keys are typed, so the
// worms go straight until the rounds end at the border.
std::vector<std::uint8_t> worms_over(int steps) {
    std::vector<std::uint8_t> worms;
    for (int step = 0; step < steps; ++step) {
        game::advance();
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(player);
        worms.insert(worms.end(), bytes, bytes + sizeof player);
        worms.push_back(static_cast<std::uint8_t>(game::core.screen));
    }
    return worms;
}

// A state saved on the title screen or a score screen, where the core waits, plays on as the
// game did.
TEST_F(SaveState, StatesOfTheScreensThatWaitPlayOnAsTheGameDid) {
    game::end_game();
    for (const game::Screen screen : {game::Screen::kTitle, game::Screen::kScoreScreen}) {
        SCOPED_TRACE(static_cast<int>(screen));
        game::start_game("25");
        int steps = 0;
        while (game::core.screen != screen && steps++ < 5000) game::advance();
        ASSERT_EQ(game::core.screen, screen);
        std::vector<std::uint8_t> state;
        std::string error;
        ASSERT_TRUE(game::save_state(&state, &error)) << error;
        const std::vector<std::uint8_t> played = worms_over(600);
        const Snapshot after = snapshot();
        ASSERT_TRUE(game::load_state(state.data(), state.size(), &error)) << error;
        EXPECT_EQ(game::core.screen, screen);
        EXPECT_TRUE(worms_over(600) == played);
        EXPECT_TRUE(snapshot() == after);
        game::end_game();
    }
}

TEST_F(SaveState, AnImageOfTheProgramsOwnCannotBeSaved) {
    static std::uint8_t block[] = {1, 0, 1, 0, 5};
    obj[7] = block;
    std::vector<std::uint8_t> state;
    std::string error;
    EXPECT_FALSE(game::save_state(&state, &error));
    EXPECT_NE(error.find("image slot 7"), std::string::npos) << error;
    obj[7] = nullptr;
}

}  // namespace
