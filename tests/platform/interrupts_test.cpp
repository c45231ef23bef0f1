// Vector 9, IRQ 1 delivery at poll points, and the interrupt flag.
#include <vector>

#include "machine_fixture.h"

namespace {

std::vector<uint8_t> seen;
int depth, max_depth;

// A handler in the style of the editor's hook: one byte from port 0x60,
// then end of interrupt.
void recorder(void) {
    ++depth;
    if (depth > max_depth) max_depth = depth;
    seen.push_back(inportb(0x60));
    outportb(0x20, 0x20);
    --depth;
}

// A handler that reaches poll points itself: they must not nest IRQs.
void reentrant(void) {
    recorder();
    pc_idle();
    (void)biosclock();
}

class Interrupts : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        seen.clear();
        depth = max_depth = 0;
    }
};

TEST_F(Interrupts, VectorNineRoundTripsExactly) {
    interrupt_t bios = dos_getvect(9);
    EXPECT_EQ(bios, pc::bios_keyboard_handler());
    interrupt_t old = dos_getvect(9);
    dos_setvect(9, recorder);
    EXPECT_EQ(dos_getvect(9), recorder);
    dos_setvect(9, old);
    EXPECT_EQ(dos_getvect(9), bios);
    pc::reset(pc::Config{});
    EXPECT_EQ(dos_getvect(9), bios);
}

TEST_F(Interrupts, OneBytePerPollPointThroughPortSixty) {
    dos_setvect(9, recorder);
    send({0x1E, 0x9E, 0xE0, 0x48});
    pc_idle();
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x1E}));
    (void)biosclock();
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x1E, 0x9E}));
    bios16(1);
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x1E, 0x9E, 0xE0}));
    EXPECT_EQ(inportb(0x60), 0xE0);  // the latch holds the last byte
    EXPECT_TRUE(pc::kbd_deliver());
    EXPECT_FALSE(pc::kbd_deliver());
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x1E, 0x9E, 0xE0, 0x48}));
    EXPECT_EQ(pc::eoi_count(), 4u);
    // The BIOS buffer saw none of it while the hook was in.
    EXPECT_EQ(pc::bios_keys_buffered(), 0u);
}

TEST_F(Interrupts, DeliveryWaitsWhileInterruptsAreDisabled) {
    dos_setvect(9, recorder);
    send({0x1E, 0x9E});
    disable();
    EXPECT_FALSE(pc::kbd_deliver());
    pc_idle();
    (void)biosclock();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(pc::kbd_pending(), 2u);
    enable();
    pc_idle();
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x1E}));
}

TEST_F(Interrupts, BiosReadEnablesInterruptsForItsWaitAndRestoresTheFlag) {
    send({0x1E, 0x9E, 0x30});
    disable();
    EXPECT_EQ(bios16(0).x.ax, 0x1E61);
    EXPECT_FALSE(pc::kbd_deliver());  // still disabled after the call
    enable();
    deliver_all();
    EXPECT_EQ(bios_words(), std::vector<uint16_t>{0x3062});
}

TEST_F(Interrupts, HandlerIsNotReentered) {
    dos_setvect(9, reentrant);
    send({0x01, 0x02, 0x03});
    EXPECT_TRUE(pc::kbd_deliver());
    EXPECT_EQ(max_depth, 1);
    EXPECT_EQ(seen, std::vector<uint8_t>{0x01});
    EXPECT_EQ(pc::kbd_pending(), 2u);
}

TEST_F(Interrupts, NullVectorSwallowsTheByte) {
    dos_setvect(9, nullptr);
    send({0x1E});
    EXPECT_TRUE(pc::kbd_deliver());
    EXPECT_EQ(pc::kbd_pending(), 0u);
    EXPECT_EQ(pc::eoi_count(), 0u);
}

TEST_F(Interrupts, UnansweredPortsReadOpenBus) {
    EXPECT_EQ(inportb(0x3D4), 0xFF);
    EXPECT_EQ(inportb(0x64), 0xFF);
    outportb(0x20, 0x61);  // a specific EOI is not counted as the handler's 0x20
    EXPECT_EQ(pc::eoi_count(), 0u);
}

// A front-end that hands over scripted bytes only where the program waits,
// the way the headless player paces the BIOS path.
struct ScriptedFrontend : pc::Frontend {
    std::vector<uint8_t> bytes;
    size_t next = 0;
    std::vector<pc::Poll> polls;
    int waits = 0;
    void poll(pc::Poll kind) override {
        polls.push_back(kind);
        if (kind == pc::Poll::bios_key_wait && next < bytes.size()) pc::kbd_send(bytes[next++]);
    }
    void wait_input(int ms) override {
        EXPECT_GT(ms, 0);
        ++waits;
    }
};

TEST_F(Interrupts, BiosWaitAsksTheFrontendAndKeepsDelivering) {
    ScriptedFrontend fe;
    fe.bytes = {0x2A, 0x1E, 0x9E, 0xAA, 0x30};
    pc::set_frontend(&fe);
    EXPECT_EQ(bios16(0).x.ax, 0x1E41);
    EXPECT_EQ(bios16(0).x.ax, 0x3062);
    EXPECT_EQ(fe.next, fe.bytes.size());
    EXPECT_EQ(fe.waits, 0);  // a byte was always there after asking
    EXPECT_EQ(fe.polls.front(), pc::Poll::bios_key);
}

TEST_F(Interrupts, IdleWaitsOnlyWhenNothingIsPending) {
    ScriptedFrontend fe;
    pc::set_frontend(&fe);
    dos_setvect(9, recorder);
    double t0 = pc::clock_ms();
    pc_idle();
    EXPECT_EQ(fe.waits, 1);
    EXPECT_NEAR(pc::clock_ms() - t0, pc::poll_step_ms + pc::frame_ms, 1e-9);
    send({0x1E, 0x9E});
    t0 = pc::clock_ms();
    pc_idle();
    pc_idle();
    EXPECT_EQ(fe.waits, 1);
    EXPECT_NEAR(pc::clock_ms() - t0, 2 * pc::poll_step_ms, 1e-9);
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x1E, 0x9E}));
    EXPECT_EQ(fe.polls.back(), pc::Poll::idle);
}

TEST_F(Interrupts, IdleWithoutInputRaisesNoInputAfterTheStallTime) {
    int passes = 0;
    EXPECT_THROW(
        for (;;) {
            pc_idle();
            ++passes;
        },
        pc::NoInput);
    // Sixty seconds of frames, not one pass more than needed.
    EXPECT_NEAR(passes, 60000 / (pc::frame_ms + pc::poll_step_ms), 2);
}

}  // namespace
