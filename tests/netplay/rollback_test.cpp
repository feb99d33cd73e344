// The rollback engine over a core that is a running hash of the keys it was given: machines
// whose merged keys arrive late, out of order and twice end with the same final stops as one
// run of the merged keys; the present waits once it runs max_rollback frames ahead; a
// confirmed end in the past ends the game there.
#include "netplay/rollback.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "netplay/netplay_options.h"

namespace netplay {
namespace {

// The order of values matters here. Multiplying by an odd constant loses nothing modulo 2^64, so
// two hashes that differ stay different when the same values follow, and a wrong key in an early
// frame cannot be hidden by correct later ones.
std::uint64_t mix(std::uint64_t hash, std::uint64_t value) {
    return (hash ^ value) * 1099511628211ull;
}

// The state is the frame at whose stop the core stands and a hash of every key read so far.
struct HashCore : RollbackCore {
    // Everything a rollback must restore is in here, so saving or loading a slot is a plain copy.
    // The counters and finals of the core stay outside and survive a load, which lets the tests
    // count replayed frames.
    struct State {
        long frame = 1;
        std::uint64_t hash = 1469598103934665603ull;
        bool ended = false;
    };
    State now;
    std::vector<State> slots;
    // Filled only through stop_final with the digest the engine passes, then compared whole with
    // the map from straight_run.
    std::map<long, std::uint64_t> finals;  // frame: digest of its final stop
    long advances = 0;
    int replaying_depth = 0;
    bool replayed_unseen = true;  // every replayed frame came between replaying(true) and (false)

    // The tests size this as max_rollback + 2. Slots are reached through at(), so an index outside
    // that range throws instead of touching other memory.
    explicit HashCore(int slot_count) : slots(static_cast<std::size_t>(slot_count)) {}
    void save(int slot) override { slots.at(static_cast<std::size_t>(slot)) = now; }
    void load(int slot) override { now = slots.at(static_cast<std::size_t>(slot)); }
    bool advance(const FrameRecord& record) override {
        ++advances;
        // The frame number goes in even when nobody typed, so a frame skipped or played twice
        // changes the hash just as a wrong key does.
        now.hash = mix(now.hash, static_cast<std::uint64_t>(now.frame));
        for (int i = 0; i < record.count; ++i) {
            now.hash = mix(now.hash, record.entries[i].machine);
            for (int k = 0; k < record.entries[i].input.count; ++k)
                now.hash = mix(now.hash, record.entries[i].input.keys[k]);
        }
        // The frame that carries the end is still hashed and counted, and false is returned from
        // then on. Only loading an earlier state clears the flag.
        if (record.end) now.ended = true;
        ++now.frame;
        return !now.ended;
    }
    // Mixes into a temporary and leaves the state alone, so taking a digest at a stop does not
    // disturb the run.
    std::uint64_t digest() override { return mix(now.hash, static_cast<std::uint64_t>(now.frame)); }
    void replaying(bool on) override { replaying_depth += on ? 1 : -1; }
    void stop_final(int slot, long frame, std::uint64_t digest) override {
        // The slot must still hold the state saved at the stop of this very frame when the engine
        // calls it final; a slot reused too early shows up here as a different frame number.
        EXPECT_EQ(slots.at(static_cast<std::size_t>(slot)).frame, frame);
        EXPECT_EQ(finals.count(frame), 0u) << "frame " << frame << " final twice";
        finals[frame] = digest;
    }
};

FrameInput keys_of(std::uint8_t key) {
    FrameInput input;
    input.keys[input.count++] = key;
    return input;
}

FrameRecord record_of(std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> entries,
                      bool end = false) {
    FrameRecord record;
    record.end = end;
    for (const auto& [machine, key] : entries) {
        record.entries[record.count].machine = machine;
        record.entries[record.count].input = keys_of(key);
        ++record.count;
    }
    return record;
}

// The final stops of one run of the merged keys, frame 1 to last (the digest at each stop).
std::map<long, std::uint64_t> straight_run(const std::map<long, FrameRecord>& merged, long last) {
    HashCore core(1);
    std::map<long, std::uint64_t> stops;
    for (long frame = 1; frame <= last; ++frame) {
        // The digest is taken before the frame's keys are read, so stops[1] is the untouched
        // starting state and the keys of frame 3 first show in stops[4]. A run whose frame 5
        // carries the end has stops 1 to 5, because the break follows the digest of 5.
        stops[frame] = core.digest();
        const auto it = merged.find(frame);
        if (!core.advance(it == merged.end() ? FrameRecord() : it->second)) break;
    }
    return stops;
}

TEST(Rollback, KeysOnTimeNeedNoRollback) {
    HashCore core(kDefaultMaxRollback + 2);
    RollbackEngine engine(&core, 1, 1, kDefaultMaxRollback);
    std::map<long, FrameRecord> merged;
    for (long frame = 1; frame <= 50; ++frame) {
        if (frame % 7 == 0) merged[frame] = record_of({{0, 'q'}});
        // Confirming before play means the engine already knows the merged keys and has nothing to
        // guess. Keys fall on frames 7, 14 and so on up to 49.
        engine.confirm(frame, merged.count(frame) ? merged[frame] : FrameRecord());
        ASSERT_TRUE(engine.may_play(frame));
        // Indexing merged adds an empty record for a frame without keys. That leaves the later
        // comparison unchanged, as straight_run plays a missing frame as an empty record too.
        EXPECT_TRUE(records_equal(engine.play(frame), merged[frame]));
        core.advance(merged[frame]);
    }
    EXPECT_EQ(engine.counts().rollbacks, 0);
    EXPECT_EQ(engine.confirmed(), 50);
    EXPECT_EQ(core.finals, straight_run(merged, 50));
}

TEST(Rollback, AnOwnKeyGuessedRightNeedsNoRollback) {
    HashCore core(kDefaultMaxRollback + 2);
    RollbackEngine engine(&core, 2, 1, kDefaultMaxRollback);
    for (long frame = 1; frame <= 20; ++frame) {
        // The key has to reach the engine before frame 5 is played, so that the guess for 5
        // already holds it. The merged frame 5 arrives after frame 8 is played and matches that
        // guess.
        if (frame == 5) engine.own_input(5, keys_of('z'));
        core.advance(engine.play(frame));
        // Every merged frame arrives three frames late and holds only this machine's keys.
        if (frame > 3) {
            const long late = frame - 3;
            engine.confirm(late, late == 5 ? record_of({{2, 'z'}}) : FrameRecord());
        }
    }
    EXPECT_EQ(engine.counts().rollbacks, 0);
    // The last confirm comes at frame 20 and is for frame 17.
    EXPECT_EQ(engine.confirmed(), 17);
}

TEST(Rollback, ALateKeyLoadsItsFrameAndReplaysUnseenToThePresent) {
    HashCore core(kDefaultMaxRollback + 2);
    RollbackEngine engine(&core, 1, 1, kDefaultMaxRollback);
    std::map<long, FrameRecord> merged = {{3, record_of({{0, 'q'}})}};
    for (long frame = 1; frame <= 6; ++frame) core.advance(engine.play(frame));
    // Frames 1 to 6 confirmed at the stop of 7; frame 3 had a key of the host's.
    for (long frame = 6; frame >= 1; --frame)
        engine.confirm(frame, merged.count(frame) ? merged[frame] : FrameRecord());
    // Counted after the confirms, so the difference below covers only what play(7) does. The core
    // still stands at 7 here: the correction happens in play, which loads the stop of 3 and
    // advances four times to return to 7.
    const long before = core.advances;
    EXPECT_EQ(core.now.frame, 7);
    EXPECT_TRUE(records_equal(engine.play(7), FrameRecord()));
    EXPECT_EQ(core.advances - before, 4);  // frames 3, 4, 5 and 6 again
    EXPECT_EQ(core.now.frame, 7);
    EXPECT_EQ(core.replaying_depth, 0);
    EXPECT_EQ(engine.counts().rollbacks, 1);
    EXPECT_EQ(engine.counts().replayed, 4);
    EXPECT_EQ(engine.counts().most_replayed, 4);
    // The stop of 7 is final as well, since it depends only on frames 1 to 6, and these are all
    // confirmed.
    EXPECT_EQ(core.finals, straight_run(merged, 7));
}

TEST(Rollback, ThePresentWaitsMaxRollbackFramesAheadOfTheLastConfirmed) {
    const int max_rollback = 4;
    HashCore core(max_rollback + 2);
    RollbackEngine engine(&core, 1, 1, max_rollback);
    long frame = 1;
    // Nothing is confirmed yet, so with a limit of 4 the loop leaves at frame 5, the first one
    // more than 4 past the last confirmed frame 0.
    for (; engine.may_play(frame); ++frame) core.advance(engine.play(frame));
    EXPECT_EQ(frame, 1 + max_rollback);  // frames 1 to 4 played on a guess
    // Two waits for the same frame count as one in waited, so the count is of frames held up and
    // not of the ticks spent waiting.
    engine.count_wait(frame);
    engine.count_wait(frame);
    engine.confirm(2, FrameRecord());  // frame 1 still lacks
    EXPECT_FALSE(engine.may_play(frame));
    engine.confirm(1, FrameRecord());
    // Confirmed frames count only as an unbroken run from the start: frame 2 alone moved nothing,
    // and frame 1 then carries the count straight to 2.
    EXPECT_EQ(engine.confirmed(), 2);
    EXPECT_TRUE(engine.may_play(frame));
    EXPECT_EQ(engine.counts().waited, 1);
}

TEST(Rollback, AConfirmedEndInThePastEndsTheGameThere) {
    HashCore core(kDefaultMaxRollback + 2);
    RollbackEngine engine(&core, 1, 1, kDefaultMaxRollback);
    for (long frame = 1; frame <= 8; ++frame) core.advance(engine.play(frame));
    for (long frame = 1; frame <= 4; ++frame) engine.confirm(frame, FrameRecord());
    engine.confirm(5, record_of({}, true));
    // Frames 6 to 8 were played on guesses past the end. The returned record is not fed to the
    // core, so the ended flag checked below was set by the engine's own replay through frame 5.
    const FrameRecord typed = engine.play(9);
    EXPECT_TRUE(typed.end);
    EXPECT_TRUE(engine.ended());
    EXPECT_TRUE(core.now.ended);
    EXPECT_FALSE(engine.may_play(9));
    EXPECT_EQ(core.finals.rbegin()->first, 5);  // no stop after the end's is final
}

// Three machines, each a frame a tick when it may, send their keys to a host that merges a
// frame once it has every machine's keys; keys and merged frames each take their own random
// time in ticks, so that merged frames arrive late, out of order and sometimes twice.
struct Network {
    struct Machine {
        // The engine works on a raw pointer to this core. Holding the core on the heap keeps its
        // address when the vector moves its machines, and declaring it before the engine lets the
        // engine be destroyed first.
        std::unique_ptr<HashCore> core;
        std::unique_ptr<RollbackEngine> engine;
        long present = 1;
    };
    int max_rollback;
    int delay;
    std::mt19937 random;
    std::vector<Machine> machines;
    // Keyed by arrival tick, and a multimap because several messages can arrive in one tick. The
    // value is the machine, then the frame and its keys.
    std::multimap<long, std::pair<int, std::pair<long, FrameInput>>> to_host;  // tick: keys
    std::multimap<long, std::pair<int, std::pair<long, FrameRecord>>> to_machines;
    // By frame, then by machine: the frames for which the host still collects keys.
    std::map<long, std::map<int, FrameInput>> host_inputs;
    // Each record the host sent out, kept as the reference for straight_run.
    std::map<long, FrameRecord> merged;

    Network(int count, int max_rollback_frames, int input_delay, unsigned seed)
        : max_rollback(max_rollback_frames), delay(input_delay), random(seed) {
        for (int m = 0; m < count; ++m) {
            Machine machine;
            machine.core = std::make_unique<HashCore>(max_rollback + 2);
            machine.engine = std::make_unique<RollbackEngine>(
                machine.core.get(), static_cast<std::uint8_t>(m), 1, max_rollback);
            machines.push_back(std::move(machine));
        }
        // Nobody types for the frames up to the delay.
        for (long frame = 1; frame <= delay; ++frame) deliver_merged(0, frame, FrameRecord());
    }

    void deliver_merged(long tick, long frame, const FrameRecord& record) {
        merged[frame] = record;
        for (int m = 0; m < static_cast<int>(machines.size()); ++m) {
            const long arrival = tick + lateness();
            to_machines.insert({arrival, {m, {frame, record}}});
            // About one message in ten comes again a tick later with the same content, so confirm
            // also has to cope with a frame it already knows.
            if (random() % 10 == 0) to_machines.insert({arrival + 1, {m, {frame, record}}});
        }
    }

    bool all_ended() const {
        for (const auto& machine : machines) {
            if (!machine.core->now.ended) return false;
        }
        return true;
    }

    // From 0 to 6 ticks. The generator yields the same sequence for the same seed, so each case
    // repeats exactly; adding or reordering calls to random() changes every later arrival.
    long lateness() { return static_cast<long>(random() % 7); }

    // The order in a tick is play, collect at the host, merge, confirm. Even a key with no
    // lateness is thus confirmed only after its sender played the present, so with no delay the
    // other machines' keys cannot arrive in time for the frame they belong to.
    void tick(long now, long last_frame) {
        for (int m = 0; m < static_cast<int>(machines.size()); ++m) {
            Machine& machine = machines[m];
            if (machine.core->now.ended) continue;
            const long frame = machine.present;
            // A waiting machine neither types nor sends, and its present stays put, so the keys
            // for a frame are sent once however long the wait lasts.
            if (!machine.engine->may_play(frame)) {
                machine.engine->count_wait(frame);
                continue;
            }
            FrameInput input;
            if (random() % 4 == 0) input = keys_of(static_cast<std::uint8_t>('a' + m));
            // Empty input is sent too, because the host merges a frame only when it has an entry
            // from each machine. Nothing is sent for frames past the last one: with a delay of 2,
            // frame 298 sends the final keys, those of 300.
            if (frame + delay <= last_frame) {
                machine.engine->own_input(frame + delay, input);
                to_host.insert({now + lateness(), {m, {frame + delay, input}}});
            }
            const FrameRecord typed = machine.engine->play(frame);
            // Once play has met the confirmed end, the core must not advance again, or it would
            // count a frame after the game is over.
            if (machine.engine->ended()) continue;
            machine.core->advance(typed);
            ++machine.present;
        }
        for (auto it = to_host.begin(); it != to_host.end() && it->first <= now;) {
            const auto& [m, keys] = it->second;
            host_inputs[keys.first][m] = keys.second;
            it = to_host.erase(it);
        }
        // Looks only at the earliest collected frame, so one that lacks a machine's keys holds
        // back complete frames behind it.
        for (auto it = host_inputs.begin();
             it != host_inputs.end() && it->second.size() == machines.size();) {
            FrameRecord record;
            record.end = it->first == last_frame;  // the host's end
            // The map runs by machine number, which fixes the order of the entries and so the
            // hash. Machines that typed nothing are left out: if 0 and 2 typed, the record holds
            // 'a' from 0 and then 'c' from 2.
            for (const auto& [m, input] : it->second) {
                if (input.count == 0) continue;
                record.entries[record.count].machine = static_cast<std::uint8_t>(m);
                record.entries[record.count].input = input;
                ++record.count;
            }
            deliver_merged(now, it->first, record);
            it = host_inputs.erase(it);
        }
        for (auto it = to_machines.begin(); it != to_machines.end() && it->first <= now;) {
            const auto& [m, frame_record] = it->second;
            // Machines that have ended still receive their remaining messages.
            machines[m].engine->confirm(frame_record.first, frame_record.second);
            it = to_machines.erase(it);
        }
    }
};

TEST(Rollback, MachinesWithLateKeysEndWithTheFinalStopsOfTheMergedRun) {
    const struct {
        int max_rollback;
        int delay;
        unsigned seed;
    } cases[] = {{10, 0, 1}, {10, 2, 2}, {4, 1, 3}, {1, 0, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE("max rollback " + std::to_string(c.max_rollback) + ", delay " +
                     std::to_string(c.delay));
        const long last_frame = 300;
        Network network(3, c.max_rollback, c.delay, c.seed);
        // The bound of 6000 ticks keeps a stuck engine from hanging the test. With a limit of 1, a
        // frame takes at most 6 ticks to the host, 6 back and one more to play the next, so 300
        // frames fit in 3900.
        for (long now = 0; now < 20 * last_frame && !network.all_ended(); ++now)
            network.tick(now, last_frame);
        ASSERT_TRUE(network.all_ended());
        const auto expected = straight_run(network.merged, last_frame);
        for (auto& machine : network.machines) {
            const RollbackCounts counts = machine.engine->counts();
            EXPECT_EQ(machine.core->finals, expected);
            // Without this, a run in which all keys happened to come in time would pass and prove
            // nothing about replays.
            EXPECT_GT(counts.rollbacks, 0);
            // With a limit of 4 and frame 10 confirmed, frames 11 to 14 can be played on guesses,
            // so a wrong 11 replays four frames.
            EXPECT_LE(counts.most_replayed, c.max_rollback);
            EXPECT_EQ(machine.core->replaying_depth, 0);
        }
    }
}

TEST(Rollback, TheInputDelayFollowsTheRoundTrip) {
    // The pairs sit on both sides of each step: 30 ms still gives 0 and 31 gives 1, 80 still gives
    // 1 and 81 gives 2. The 500 ms case shows no further growth at that distance.
    const struct {
        double round_trip_ms;
        int delay;
    } cases[] = {{0, 0}, {30, 0}, {31, 1}, {80, 1}, {81, 2}, {500, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(rollback_input_delay_for(c.round_trip_ms), c.delay) << c.round_trip_ms;
    }
}

// The shared options of rollback and lockstep, as both programs read them.
TEST(RollbackOptions, DelayAndRollbackFollowTheMode) {
    const struct {
        std::vector<std::pair<const char*, const char*>> options;
        const char* error;  // "" when accepted
    } cases[] = {
        {{{"--host", "0"}, {"--input-delay", "0"}, {"--max-rollback", "4"}}, ""},
        {{{"--host", "0"}, {"--input-delay", "2"}}, ""},
        {{{"--host", "0"}, {"--input-delay", "3"}},
         "--input-delay takes 0 to 2 frames in rollback (more with --lockstep)"},
        {{{"--host", "0"}, {"--lockstep", ""}, {"--input-delay", "60"}}, ""},
        {{{"--host", "0"}, {"--lockstep", ""}, {"--input-delay", "0"}},
         "in lockstep --input-delay takes 1 to 60 frames, not 0"},
        {{{"--host", "0"}, {"--lockstep", ""}, {"--max-rollback", "3"}},
         "--max-rollback is for rollback, not --lockstep"},
        {{{"--host", "0"}, {"--max-rollback", "61"}},
         "--max-rollback takes 1 to 60 frames, not '61'"},
        {{{"--host", "0"}, {"--max-rollback", "0"}},
         "--max-rollback takes 1 to 60 frames, not '0'"},
        {{{"--host", "0"}, {"--lockstep", "yes"}}, "--lockstep takes no value"},
        {{{"--max-rollback", "5"}}, "--max-rollback is for --host, --join or --watch"},
        {{{"--join", "a"}, {"--lockstep", ""}}, ""},
    };
    for (const auto& c : cases) {
        NetplayOptions options;
        std::string error;
        bool taken = true;
        for (const auto& [name, value] : c.options) {
            // Options are taken in the listed order and the first refusal ends the case, so its
            // message is the one compared.
            if (!take_netplay_option(name, value, &options, &error)) {
                taken = false;
                break;
            }
        }
        // Rules that span several options need the complete set, so this runs only when each was
        // taken; after a refusal it could replace the message already there.
        if (taken) check_netplay_options(options, nullptr, &error);
        EXPECT_EQ(error, c.error) << c.options.front().first << " " << c.options.back().first;
    }
}

}  // namespace
}  // namespace netplay
