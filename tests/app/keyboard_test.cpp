// The key-state handler as the keyboard controller drives it: bytes in,
// table entries and end-of-interrupt commands out.
#include <gtest/gtest.h>

#include "keyboard.h"
#include "machine.h"

namespace {

void fresh() {
    pc::reset(pc::Config{});
    for (int i = 0; i < 128; i++) {
        _KS[i] = 0;
        _KE[i] = 0;
    }
    _KBHIT = 0;
}

void send(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) pc::kbd_send(b);
    while (pc::kbd_pending()) pc::kbd_deliver();
}

TEST(KeyStatusCheck, TableEntriesFollowTheBytes) {
    struct Case {
        const char* what;
        std::initializer_list<uint8_t> bytes;
        int ks72, ke72, kbhit;
    };
    const Case cases[] = {
        {"make", {0x48}, 1, 1, 72},
        {"repeat while down changes nothing", {0x48, 0x1E, 0x48}, 1, 1, 30},
        {"break keeps the edge", {0x48, 0xC8}, 0, 1, 72},
        {"grey arrow: prefix then make", {0xE0, 0x48}, 1, 1, 72},
        {"grey arrow released", {0xE0, 0x48, 0xE0, 0xC8}, 0, 1, 72},
        {"controller reply clears only its own entry", {0x48, 0xFA}, 1, 1, 72},
    };
    for (const Case& c : cases) {
        fresh();
        setnewkbdint();
        unsigned long eoi = pc::eoi_count();
        send(c.bytes);
        EXPECT_EQ(_KS[SC_UP], c.ks72) << c.what;
        EXPECT_EQ(_KE[72], c.ke72) << c.what;
        EXPECT_EQ(_KBHIT, c.kbhit) << c.what;
        EXPECT_EQ(pc::eoi_count() - eoi, c.bytes.size()) << c.what;
        setoldkbdint();
    }
}

TEST(KeyStatusCheck, PrefixAndRepliesClearTheirLowSevenBits) {
    fresh();
    setnewkbdint();
    for (int k : {96, 97, 122, 10}) _KS[k] = 1;
    send({0xE0});
    EXPECT_EQ(_KS[96], 0);
    EXPECT_EQ(_KS[97], 1);
    send({0xE1, 0xFA});
    EXPECT_EQ(_KS[97], 0);
    EXPECT_EQ(_KS[122], 0);
    EXPECT_EQ(_KS[10], 1);
    setoldkbdint();
}

TEST(KeyStatusCheck, AConsumedPressReturnsWithTheNextRepeat) {
    fresh();
    setnewkbdint();
    send({0x48});
    _KS[SC_UP] = 0;  // the loop consumed it
    send({0x48});
    EXPECT_EQ(_KS[SC_UP], 1);
    setoldkbdint();
}

TEST(KeyboardHook, InstallAndRemoveRestoreVectorNine) {
    fresh();
    interrupt_t before = dos_getvect(9);
    setnewkbdint();
    EXPECT_EQ(dos_getvect(9), keyStatusCheck);
    EXPECT_EQ(oldKBD, before);
    setoldkbdint();
    EXPECT_EQ(dos_getvect(9), before);
    // The BIOS has the keys again.
    send({0x1E, 0x9E});
    EXPECT_EQ(pc::bios_keys_buffered(), 1u);
    EXPECT_EQ(_KS[30], 0);

    // The exit handler takes the hook out only when it is in.
    setnewkbdint();
    kbdexit();
    EXPECT_EQ(dos_getvect(9), before);
    kbdexit();
    EXPECT_EQ(dos_getvect(9), before);
}

TEST(KeyboardHook, GoesBackInWithNoKeyDown) {
    // Alt and I down for the hook; the hook out (a message) while Alt goes
    // up and Enter goes down; the hook back in with Enter still held.
    fresh();
    setnewkbdint();
    send({SC_ALT, SC_I});
    ASSERT_EQ(_KS[SC_ALT] & _KS[SC_I], 1);
    setoldkbdint();
    send({SC_I | SC_BREAK, SC_ALT | SC_BREAK, SC_ENTER});
    setnewkbdint();
    for (int k = 0; k < 128; k++) EXPECT_EQ(_KS[k], 0) << k;
    // Enter's repeats are no press; after its break the next make is.
    send({SC_ENTER, SC_ENTER});
    EXPECT_EQ(_KS[SC_ENTER], 0);
    EXPECT_EQ(_KBHIT, SC_I);
    send({SC_ENTER | SC_BREAK, SC_ENTER});
    EXPECT_EQ(_KS[SC_ENTER], 1);
    EXPECT_EQ(_KBHIT, SC_ENTER);
    // A key first pressed after the hook went in counts at once, and a grey
    // key held across waits for its own break like any other.
    setoldkbdint();
    send({0xE0, SC_ALT});
    setnewkbdint();
    send({SC_X, 0xE0, SC_ALT});
    EXPECT_EQ(_KS[SC_X], 1);
    EXPECT_EQ(_KS[SC_ALT], 0);
    send({0xE0, SC_ALT | SC_BREAK, SC_ALT});
    EXPECT_EQ(_KS[SC_ALT], 1);
    setoldkbdint();
}

}  // namespace
