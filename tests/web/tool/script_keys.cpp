// A key script as the browser test types it: the player's own parser, its
// bytes turned back into key positions (KeyboardEvent.code), one event a line:
//   down CODE | up CODE | wait MS | shot FILE | dump FILE
//   move X Y | press BUTTON | release BUTTON | wheel N   (the mouse, screen pixels)
#include <fstream>
#include <iostream>
#include <sstream>

#include "keymap.h"
#include "script.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: script_keys SCRIPT\n";
        return 2;
    }
    std::ifstream f(argv[1], std::ios::binary);
    std::stringstream text;
    text << f.rdbuf();
    std::vector<front::Step> steps;
    front::ScriptError err;
    if (!f || !front::parse_script(text.str(), &steps, &err)) {
        std::cerr << argv[1] << ":" << err.line << ": " << err.message << "\n";
        return 1;
    }
    for (const front::Step& s : steps) {
        switch (s.kind) {
        case front::Step::Kind::wait: std::cout << "wait " << s.ms << "\n"; break;
        case front::Step::Kind::shot: std::cout << "shot " << s.path << "\n"; break;
        case front::Step::Kind::dump: std::cout << "dump " << s.path << "\n"; break;
        case front::Step::Kind::mouse:
            for (const front::MouseEvent& e : s.mouse) switch (e.kind) {
                case front::MouseEvent::Kind::move: std::cout << "move " << e.a << " " << e.b << "\n"; break;
                case front::MouseEvent::Kind::button:
                    std::cout << (e.b ? "press " : "release ") << e.a << "\n";
                    break;
                case front::MouseEvent::Kind::wheel: std::cout << "wheel " << e.a << "\n"; break;
                }
            break;
        case front::Step::Kind::send: {
            bool e0 = false;
            for (size_t i = 0; i < s.bytes.size(); ++i) {
                uint8_t b = s.bytes[i];
                if (b == front::pause_code) {
                    // The page sends the rest of Pause's sequence itself.
                    std::cout << "down Pause\nup Pause\n";
                    i += 5;
                    continue;
                }
                if (b == 0xE0) {
                    e0 = true;
                    continue;
                }
                const front::KeyDef* key = nullptr;
                for (const front::KeyDef& k : front::key_table())
                    if (k.code == (b & 0x7F) && k.e0 == e0) {
                        key = &k;
                        break;
                    }
                e0 = false;
                if (!key) {
                    std::cerr << argv[1] << ":" << s.line << ": no key position for byte " << int(b) << "\n";
                    return 1;
                }
                std::cout << ((b & 0x80) ? "up " : "down ") << key->dom << "\n";
            }
            break;
        }
        }
    }
    return 0;
}
