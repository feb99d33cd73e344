// What the peers' figures share: their names and labels. Each peer figure draws what a
// figure of the library draws, from the same inputs, with a peer library's own calls; it is
// named "peer/LIBRARY/FIGURE" and its label "peer_of=FIGURE" names the library's figure,
// which bench/run divides by the fastest of its peers.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

namespace bench {

inline std::string peer_name(const std::string& library, const std::string& figure) {
    return "peer/" + library + "/" + figure;
}

inline void peer_of(benchmark::State& state, const std::string& figure) {
    state.SetLabel("peer_of=" + figure);
}

}  // namespace bench
