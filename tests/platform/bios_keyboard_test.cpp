// The BIOS keyboard handler and int 16h: scan-code sequences against the
// key words and shift flags a US keyboard gives.
#include <string>
#include <vector>

#include "machine_fixture.h"

namespace {

// Feeds raw scan codes to the emulated keyboard and checks the key words, shift flags and held
// keys that result. Bytes are queued with kbd_send or send, deliver_all hands them to the handler
// in vector 9, and bios_words or int 16h reads back what the BIOS made of them. Most tests walk a
// table; the random ones use a fixed seed, so a failing run can be repeated. Locks and held keys
// live on in the machine, so the table loops reset it before each case.
struct KeyCase {
    const char* what;
    // Codes as the keyboard sends them: a release is the press code with bit 7 set, so 1E presses
    // a and 9E lets it go. E0 marks a grey key.
    std::vector<uint8_t> bytes;
    // Expected words in typing order, scan code in the high byte and character in the low one. A
    // key without a character has 0 there, as in 4800 for the up arrow.
    std::vector<uint16_t> words;
};

class BiosKeyboard : public MachineTest {
  protected:
    // Queues the whole sequence before delivering it, then takes the words out of the buffer.
    // Nothing is reset here: locks and held keys carry over, so a caller that needs a fresh
    // machine must reset it first.
    static std::vector<uint16_t> translate(const std::vector<uint8_t>& bytes) {
        for (uint8_t b : bytes) pc::kbd_send(b);
        deliver_all();
        return bios_words();
    }
};

TEST_F(BiosKeyboard, ScanCodesBecomeKeyWords) {
    // Alt with keypad digits builds a decimal code, stored when Alt goes up: 6 then 5 gives 65,
    // the word 0041 with scan code 0. In the Pause row the first 45 belongs to the sequence and
    // must not touch Num Lock; the later 45 C5 turns it on, so 47 types 7 as 4737.
    const std::vector<KeyCase> cases = {
        {"a", {0x1E, 0x9E}, {0x1E61}},
        {"Shift+a", {0x2A, 0x1E, 0x9E, 0xAA}, {0x1E41}},
        {"right Shift+1", {0x36, 0x02, 0x82, 0xB6}, {0x0221}},
        {"Caps Lock a", {0x3A, 0xBA, 0x1E, 0x9E}, {0x1E41}},
        {"Caps Lock Shift+a", {0x3A, 0xBA, 0x2A, 0x1E, 0x9E, 0xAA}, {0x1E61}},
        {"Caps Lock leaves digits", {0x3A, 0xBA, 0x02, 0x82}, {0x0231}},
        {"Ctrl+T", {0x1D, 0x14, 0x94, 0x9D}, {0x1414}},
        {"Ctrl+Y", {0x1D, 0x15, 0x95, 0x9D}, {0x1519}},
        {"Ctrl+2 is NUL", {0x1D, 0x03, 0x83, 0x9D}, {0x0300}},
        {"Alt+x", {0x38, 0x2D, 0xAD, 0xB8}, {0x2D00}},
        {"Alt+n", {0x38, 0x31, 0xB1, 0xB8}, {0x3100}},
        {"Alt+Esc gives nothing", {0x38, 0x01, 0x81, 0xB8}, {}},
        {"Enter Esc Backspace Tab Space",
         {0x1C, 0x01, 0x0E, 0x0F, 0x39},
         {0x1C0D, 0x011B, 0x0E08, 0x0F09, 0x3920}},
        {"Shift+Tab, Shift+Space", {0x2A, 0x0F, 0x39, 0xAA}, {0x0F00, 0x3920}},
        {"punctuation",
         {0x0C, 0x0D, 0x1A, 0x1B, 0x27, 0x28, 0x29, 0x2B, 0x33, 0x34, 0x35},
         {0x0C2D, 0x0D3D, 0x1A5B, 0x1B5D, 0x273B, 0x2827, 0x2960, 0x2B5C, 0x332C, 0x342E, 0x352F}},
        {"shifted punctuation",
         {0x2A, 0x0C, 0x0D, 0x1A, 0x1B, 0x27, 0x28, 0x29, 0x2B, 0x33, 0x34, 0x35, 0xAA},
         {0x0C5F, 0x0D2B, 0x1A7B, 0x1B7D, 0x273A, 0x2822, 0x297E, 0x2B7C, 0x333C, 0x343E, 0x353F}},
        {"keypad arrows", {0x48, 0x50, 0x4B, 0x4D}, {0x4800, 0x5000, 0x4B00, 0x4D00}},
        {"grey arrows",
         {0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0x50, 0xE0, 0x4B, 0xE0, 0x4D},
         {0x4800, 0x5000, 0x4B00, 0x4D00}},
        {"Home End Ins Del", {0x47, 0x4F, 0x52, 0x53}, {0x4700, 0x4F00, 0x5200, 0x5300}},
        {"grey Home End Ins Del",
         {0xE0, 0x47, 0xE0, 0x4F, 0xE0, 0x52, 0xE0, 0x53},
         {0x4700, 0x4F00, 0x5200, 0x5300}},
        {"Ctrl+Left, Ctrl+Right", {0x1D, 0x4B, 0x4D, 0x9D}, {0x7300, 0x7400}},
        {"right Ctrl + grey Left", {0xE0, 0x1D, 0xE0, 0x4B, 0xE0, 0xCB, 0xE0, 0x9D}, {0x7300}},
        {"Num Lock keypad gives digits", {0x45, 0xC5, 0x47, 0x52, 0x53}, {0x4737, 0x5230, 0x532E}},
        {"Num Lock with Shift navigates", {0x45, 0xC5, 0x2A, 0x47, 0xAA}, {0x4700}},
        {"grey keys ignore Num Lock", {0x45, 0xC5, 0xE0, 0x47}, {0x4700}},
        {"fake Shift around a grey key",
         {0xE0, 0x2A, 0xE0, 0x47, 0xE0, 0xC7, 0xE0, 0xAA, 0x1E},
         {0x4700, 0x1E61}},
        {"grey Enter and grey /", {0xE0, 0x1C, 0xE0, 0x35}, {0x1C0D, 0x352F}},
        {"F1 F10 F11 F12", {0x3B, 0x44, 0x57, 0x58}, {0x3B00, 0x4400, 0x5700, 0x5800}},
        {"Shift, Ctrl, Alt + F1",
         {0x2A, 0x3B, 0xAA, 0x1D, 0x3B, 0x9D, 0x38, 0x3B, 0xB8},
         {0x5400, 0x5E00, 0x6800}},
        {"Shift+F11 is not the bare toggle key", {0x2A, 0x57, 0xAA}, {0x8700}},
        {"held key repeats", {0x1E, 0x1E, 0x1E, 0x9E}, {0x1E61, 0x1E61, 0x1E61}},
        {"held arrow repeats", {0xE0, 0x4D, 0xE0, 0x4D, 0xE0, 0xCD}, {0x4D00, 0x4D00}},
        {"Alt + keypad 6 5", {0x38, 0x4D, 0xCD, 0x4C, 0xCC, 0xB8}, {0x0041}},
        {"Alt + keypad 2 3 3", {0x38, 0x50, 0x51, 0x51, 0xB8}, {0x00E9}},
        {"break codes and replies alone", {0x9E, 0xAA, 0xFA, 0xFE}, {}},
        {"Pause sequence gives nothing", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0x45, 0xC5, 0x47}, {0x4737}},
        {"Ctrl+Break empties the buffer, leaves word 0", {0x1E, 0x9E, 0x1D, 0x46, 0xC6, 0x9D}, {0x0000}},
        {"Print Screen gives nothing", {0xE0, 0x2A, 0xE0, 0x37, 0xE0, 0xB7, 0xE0, 0xAA}, {}},
    };
    for (const KeyCase& c : cases) {
        // Some rows end with a lock on or a key still down, which would change the words of the
        // next row.
        pc::reset(pc::Config{});
        std::vector<uint16_t> got = translate(c.bytes);
        EXPECT_EQ(got, c.words) << c.what;
    }
}

// The controller follows Pause's sequence as one key that is never down,
// so a handler taking over later finds only the keys really held.
TEST_F(BiosKeyboard, PauseLeavesNoKeyDown) {
    // Ctrl held across it stays down; the key after it is taken.
    EXPECT_EQ(translate({0x1D, 0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0x1E}), std::vector<uint16_t>{0x1E01});
    // The 9D inside the sequence is Pause's own and must not release the real Ctrl. The word 1E01
    // above, Ctrl+a, depends on the same rule.
    EXPECT_TRUE(kbd_held(0x1D));
    EXPECT_FALSE(kbd_held(0x45));
    EXPECT_TRUE(kbd_held(0x1E));
}

TEST_F(BiosKeyboard, EveryLetterWithEveryShiftState) {
    const char* letters = "qwertyuiopasdfghjklzxcvbnm";
    // Parallel to letters: scans[i] is the key of letters[i], in runs of 10, 9 and 7 for the three
    // keyboard rows. Reordering one means reordering the other.
    const uint8_t scans[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, 0x1F, 0x20,
                             0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
    for (int i = 0; i < 26; ++i) {
        uint16_t hi = uint16_t(scans[i] << 8);
        // The capital is 32 below the small letter and the control code 96 below. For q, 71h on
        // key 10h, that gives 1071, 1051 and 1011, and 1000 with Alt.
        uint8_t ch = uint8_t(letters[i]);
        // plain, Shift, Ctrl, Alt; then with Caps Lock on: plain, Shift
        std::vector<uint16_t> want = {uint16_t(hi | ch), uint16_t(hi | (ch - 32)), uint16_t(hi | (ch - 96)),
                                      hi, uint16_t(hi | (ch - 32)), uint16_t(hi | ch)};
        pc::reset(pc::Config{});
        // The letter is not released between presses, since a repeated press code types again. The
        // stream ends with Caps Lock on, which is why the next letter needs the reset above.
        std::vector<uint16_t> got = translate({scans[i], 0x2A, scans[i], 0xAA, 0x1D, scans[i], 0x9D, 0x38,
                                               scans[i], 0xB8, 0x3A, 0xBA, scans[i], 0x2A, scans[i], 0xAA});
        EXPECT_EQ(got, want) << letters[i];
    }
}

TEST_F(BiosKeyboard, BufferHoldsFifteenKeysAndDropsTheRest) {
    // Twenty presses without a read are five more than fit. The PC BIOS buffer has 16 word slots
    // and keeps one free, so that a full buffer can be told from an empty one.
    for (int i = 0; i < 20; ++i) send({0x1E});
    deliver_all();
    EXPECT_EQ(pc::bios_keys_buffered(), 15u);
    EXPECT_EQ(bios_words(), std::vector<uint16_t>(15, 0x1E61));
    send({0x30});  // room again after reading
    deliver_all();
    EXPECT_EQ(bios_words(), std::vector<uint16_t>{0x3062});
}

TEST_F(BiosKeyboard, ShiftFlags) {
    struct FlagCase {
        const char* what;
        std::vector<uint8_t> bytes;
        // Right Shift is 01, left Shift 02, Ctrl 04, Alt 08, Num Lock 20, Caps Lock 40 and Insert
        // 80, all hex. The low four follow keys held down; the upper three are toggles.
        uint8_t flags;
    };
    // A toggle flips on the first press and ignores repeats until the key is released, and the
    // Ctrl bit lasts until both Ctrl keys are up. The row with everything set adds up as 80 + 40 +
    // 20 + 08 + 04 + 02 = EE.
    const std::vector<FlagCase> cases = {
        {"left Shift", {0x2A}, 0x02},
        {"right Shift", {0x36}, 0x01},
        {"both Shifts, left up", {0x2A, 0x36, 0xAA}, 0x01},
        {"Ctrl", {0x1D}, 0x04},
        {"both Ctrls, left up", {0x1D, 0xE0, 0x1D, 0x9D}, 0x04},
        {"both Ctrls up", {0x1D, 0xE0, 0x1D, 0x9D, 0xE0, 0x9D}, 0x00},
        {"right Alt", {0xE0, 0x38}, 0x08},
        {"Alt up", {0x38, 0xB8}, 0x00},
        {"Caps Lock", {0x3A, 0xBA}, 0x40},
        {"Caps Lock held repeats, toggles once", {0x3A, 0x3A, 0x3A, 0xBA}, 0x40},
        {"Caps Lock twice", {0x3A, 0xBA, 0x3A, 0xBA}, 0x00},
        {"Num Lock", {0x45, 0xC5}, 0x20},
        {"Insert", {0x52, 0xD2}, 0x80},
        {"Insert held repeats, toggles once", {0x52, 0x52, 0xD2}, 0x80},
        {"grey Insert twice", {0xE0, 0x52, 0xE0, 0xD2, 0xE0, 0x52, 0xE0, 0xD2}, 0x00},
        {"Shift+Ins types 0, no toggle", {0x2A, 0x52, 0xD2, 0xAA}, 0x00},
        {"fake Shift is no Shift", {0xE0, 0x2A}, 0x00},
        {"Ins Shift Ctrl Alt Caps Num",
         {0xE0, 0x52, 0xE0, 0xD2, 0x2A, 0x1D, 0x38, 0x3A, 0xBA, 0x45, 0xC5},
         0xEE},
        {"Alt+Ins is keypad entry, no toggle", {0x38, 0x52, 0xD2, 0xB8}, 0x00},
    };
    for (const FlagCase& c : cases) {
        pc::reset(pc::Config{});
        for (uint8_t b : c.bytes) pc::kbd_send(b);
        deliver_all();
        EXPECT_EQ(pc::bios_shift_flags(), c.flags) << c.what;
        // A program asks through int 16h function 2, which must agree with the direct accessor.
        EXPECT_EQ(bios16(2).h.al, c.flags) << c.what;
    }
}

TEST_F(BiosKeyboard, PeekLeavesTheKeyAndSetsZeroFlagWhenEmpty) {
    REGS r = bios16(1);
    EXPECT_TRUE(r.x.flags & FLAG_ZERO);
    send({0x1C});
    r = bios16(1);  // int 16h is a poll point: it delivers the byte first
    EXPECT_FALSE(r.x.flags & FLAG_ZERO);
    EXPECT_EQ(r.x.ax, 0x1C0D);
    EXPECT_EQ(pc::bios_keys_buffered(), 1u);
    // Function 0 removes the word that function 1 only showed, so the next peek finds the buffer
    // empty.
    EXPECT_EQ(bios16(0).x.ax, 0x1C0D);
    EXPECT_TRUE(bios16(1).x.flags & FLAG_ZERO);
}

TEST_F(BiosKeyboard, ReadWaitsThroughQueuedBytes) {
    // Shift down and up first: function 0 keeps delivering until a key word.
    send({0x2A, 0x1E, 0x9E, 0xAA});
    EXPECT_EQ(bios16(0).x.ax, 0x1E41);
    // The read returned as soon as 1E made a word, so the releases 9E and AA are still queued.
    EXPECT_EQ(pc::kbd_pending(), 2u);
}

// Function 0 waits for a key, so with nothing queued it could never return; the exception ends the
// wait.
TEST_F(BiosKeyboard, ReadWithNothingToComeRaisesNoInput) { EXPECT_THROW(bios16(0), pc::NoInput); }

// Another handler in vector 9 for a while: it takes the bytes as the editor's
// hook does, so the BIOS never sees them.
void other_handler(void) {
    // Reading the data port takes the byte, which is then gone for the BIOS.
    inportb(0x60);
    // End of interrupt: without it the interrupt controller would hold back the next keyboard
    // interrupt.
    outportb(0x20, 0x20);
}

// The Shift, Ctrl and Alt bits once the BIOS has the keyboard back are those
// of a BIOS that saw every byte: the model. The lock toggles stay its own.
TEST_F(BiosKeyboard, ShiftStateCatchesUpWhenTheKeyboardComesBack) {
    const uint8_t modifiers[] = {0x2A, 0x36, 0x1D, 0x38, 0x1E, 0x52, 0x3A};
    uint32_t seed = 777;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        // The high half is used because the low bits of such a generator repeat after short
        // periods.
        return uint32_t(seed >> 16);
    };
    for (int run = 0; run < 100; ++run) {
        std::vector<uint8_t> bytes;
        std::vector<bool> ours;  // byte goes to the BIOS
        bool bios = true;
        for (int i = 0; i < 60; ++i) {
            if (next() % 8 == 0) bios = !bios;
            uint32_t r = next();
            if (r % 3 == 0) bytes.push_back(0xE0);
            uint8_t key = modifiers[(r >> 2) % sizeof modifiers];
            // A prefix and its key are pushed in the same step, so both go to the same handler.
            bytes.push_back(uint8_t(key | ((r >> 5) % 2 ? 0x80 : 0)));
            while (ours.size() < bytes.size()) ours.push_back(bios);
        }
        std::vector<uint8_t> want;
        pc::reset(pc::Config{});
        for (uint8_t b : bytes) {
            send({b});
            deliver_all();
            // Only the Shift, Ctrl and Alt bits are compared: a Caps Lock pressed under the other
            // handler flips no toggle, so the upper bits may differ from the model.
            want.push_back(pc::bios_shift_flags() & 0x0F);
        }
        pc::reset(pc::Config{});
        for (size_t i = 0; i < bytes.size(); ++i) {
            dos_setvect(9, ours[i] ? pc::bios_keyboard_handler() : other_handler);
            send({bytes[i]});
            deliver_all();
            // The BIOS must own the vector again before the flags are read, as they do not move
            // while another handler has it.
            dos_setvect(9, pc::bios_keyboard_handler());
            ASSERT_EQ(pc::bios_shift_flags() & 0x0F, want[i]) << "run " << run << " byte " << i;
        }
        // While another handler has it, the flags stay as they were.
        dos_setvect(9, other_handler);
        uint8_t before = bios16(2).h.al;
        // The random stream ends on a key byte, not on E0, so this 2A is a real left Shift and not
        // a fake one.
        send({0x2A, 0x1D, 0x38});
        deliver_all();
        EXPECT_EQ(bios16(2).h.al, before);
        EXPECT_EQ(pc::bios_shift_flags(), before);
        dos_setvect(9, pc::bios_keyboard_handler());
        // 0E is left Shift, Ctrl and Alt. Right Shift is masked out because the random bytes may
        // have left it down.
        EXPECT_EQ(bios16(2).h.al & 0x0E, 0x0E);
    }
}

// Keys typed after the handover take their modifiers from the keys held,
// whoever saw them go down or up.
TEST_F(BiosKeyboard, KeysAfterTheHandoverUseTheModifiersHeld) {
    struct HandoverCase {
        const char* what;
        // Bytes for the three phases: under the BIOS, under the other handler, and under the BIOS
        // again.
        std::vector<uint8_t> before, away, back;
        std::vector<uint16_t> words;
    };
    const std::vector<HandoverCase> cases = {
        {"Shift let go while away", {0x2A}, {0xAA}, {0x1E}, {0x1E61}},
        {"Shift pressed while away", {}, {0x2A}, {0x1E}, {0x1E41}},
        {"Ctrl let go while away", {0x1D}, {0x9D}, {0x14}, {0x1474}},
        {"right Ctrl let go while away", {0xE0, 0x1D}, {0xE0, 0x9D}, {0x14}, {0x1474}},
        {"right Alt let go while away: Enter is Enter", {0xE0, 0x38}, {0xE0, 0xB8}, {0x1C}, {0x1C0D}},
        {"grey key split at the prefix", {}, {0xE0}, {0x48}, {0x4800}},
        {"Caps Lock pressed while away toggles nothing", {}, {0x3A, 0xBA}, {0x1E}, {0x1E61}},
        {"Caps Lock held across toggles only when pressed again",
         {},
         {0x3A},
         {0x3A, 0x1E, 0xBA, 0x3A, 0x1E},
         {0x1E61, 0x1E41}},
    };
    for (const HandoverCase& c : cases) {
        pc::reset(pc::Config{});
        for (uint8_t b : c.before) send({b});
        // Each phase is delivered before the vector changes; bytes still queued would reach the
        // wrong handler.
        deliver_all();
        dos_setvect(9, other_handler);
        for (uint8_t b : c.away) send({b});
        deliver_all();
        dos_setvect(9, pc::bios_keyboard_handler());
        for (uint8_t b : c.back) send({b});
        deliver_all();
        EXPECT_EQ(bios_words(), c.words) << c.what;
    }
}

}  // namespace

namespace {

// Any byte stream from a front-end or script: the handler stays inside its
// table and buffer, and the locks flip only on the keys that own them.
TEST_F(BiosKeyboard, RandomByteStreamsStayWellFormed) {
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        // The full byte range, so prefixes, replies and codes of no key turn up as well.
        return uint8_t(seed >> 16);
    };
    for (int run = 0; run < 200; ++run) {
        pc::reset(pc::Config{});
        for (int i = 0; i < 500; ++i) {
            pc::kbd_send(next());
            ASSERT_TRUE(pc::kbd_deliver());
            ASSERT_LE(pc::bios_keys_buffered(), 15u);
            // True for 32 of 256 values, about one byte in eight, so keys can pile up between
            // reads and press against the limit of 15.
            if (next() < 32) {
                REGS r = bios16(1);
                if (!(r.x.flags & FLAG_ZERO)) {
                    uint16_t w = bios16(0).x.ax;
                    // A peek followed by a read must give the same word, with no byte arriving
                    // between them.
                    ASSERT_EQ(w, r.x.ax);
                    // Either a table word (scan code 01-58h) or a typed code.
                    ASSERT_TRUE((w >> 8) <= 0x8C) << std::hex << w;
                }
            }
        }
        uint8_t f = pc::bios_shift_flags();
        EXPECT_EQ(bios16(2).h.al, f);
    }
}

}  // namespace
