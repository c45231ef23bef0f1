// The headless player on one key script, under node (the wasm build the
// page runs; GLYPHED_NODE_PLAYER names its glyphed-node.js) over the
// native one, whole process against whole process:
//   ratio player_node_vs_native
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "paired.h"

namespace {

// Enough work that start-up is not all of it: a set of 2000 glyphs of
// 32 x 32, paged through by a held Down, one glyph drawn in the edit room.
const std::string& player_script() {
    static const std::string path = [] {
        std::string p = paired::path("player.txt");
        std::ofstream(p) << "key Alt+n\ntype 32\nkey Enter\ntype 32\nkey Enter\ntype 2000\nkey Enter\n"
                            "repeat Down 4000\nkey Enter\npress d\nrepeat Right 31\nrelease d\nkey Enter\n"
                            "repeat Up 4000\nkey Alt+x\n";
        return p;
    }();
    return path;
}

// Each run in a folder of its own that is also its state folder: the set
// it leaves changed goes to a recovery file there, which the next run must
// not find.
paired::Side player(std::vector<std::string> argv) {
    argv.insert(argv.end(), {"--headless", "--script", player_script()});
    return [argv] {
        std::string own = paired::path("player-XXXXXX");
        if (!mkdtemp(own.data())) return -1.0;
        double t = paired::process({argv, "", own}, own)();
        std::error_code ec;
        std::filesystem::remove_all(own, ec);
        return t;
    };
}

void player_node_vs_native(benchmark::State& state) {
    const char* wasm = std::getenv("GLYPHED_NODE_PLAYER");
    if (!wasm || access(wasm, R_OK) != 0) return state.SkipWithError("no wasm player: make web");
    // Each run is in a folder of its own.
    std::string path = std::filesystem::absolute(wasm).string();
    paired::compare(state, "player_node_vs_native", player({"node", path}), player({paired::sibling("glyphed")}), 4);
}
PAIRED_N(player_node_vs_native, 5);

}  // namespace
