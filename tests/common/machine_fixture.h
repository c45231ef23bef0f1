// A fresh PC stand-in for every test: virtual clock, no front-end, the
// hercules profile unless the test's config() says otherwise.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "machine.h"

class MachineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::set_frontend(nullptr);
        pc::reset(config());
    }
    void TearDown() override { pc::set_frontend(nullptr); }

    // Override to start on another profile, heap size or clock.
    virtual pc::Config config() const { return pc::Config{}; }

    static void send(std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) pc::kbd_send(b);
    }
    // Delivers everything queued, one IRQ per poll point, as a loop would.
    static void deliver_all() {
        while (pc::kbd_pending() && pc::kbd_deliver()) {}
    }
    // int 16h: function 0 (wait and remove), 1 (peek), 2 (shift flags).
    static REGS bios16(uint8_t fn) {
        REGS r{};
        r.h.ah = fn;
        int86(0x16, &r, &r);
        return r;
    }
    // Every key word in the BIOS buffer, oldest first, emptying it.
    static std::vector<uint16_t> bios_words() {
        std::vector<uint16_t> words;
        while (pc::bios_keys_buffered()) words.push_back(bios16(0).x.ax);
        return words;
    }
};
