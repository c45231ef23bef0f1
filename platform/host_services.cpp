// What a host offers and a DOS PC does not: a window title and the host's
// request to end the program (the recovery files are recovery.cpp's).
#include <csignal>
#include <cstring>
#include <string>

#include "devices.h"
#include "johab.h"

namespace {

volatile std::sig_atomic_t end_requested;

void on_end_signal(int) { pc::request_end(); }

}  // namespace

void pc_title(const char* text) {
    pc::Frontend* fe = pc::dev::frontend();
    if (!fe) return;
    size_t n = std::strlen(text);
    std::string utf8(n * 2 + 4, '\0');
    utf8.resize(johab::to_utf8(text, utf8.data(), utf8.size()));
    fe->title(utf8);
}

namespace pc {

void request_end() { end_requested = 1; }

void end_on_signals() {
    struct sigaction sa {};
    sa.sa_handler = on_end_signal;
    sigemptyset(&sa.sa_mask);
    // Every signal whose default would end the program unasked, short of a
    // fault in the program itself: it ends its own way and keeps its set.
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                    SIGXCPU, SIGPWR})
        sigaction(sig, &sa, nullptr);
}

namespace dev {

void end_if_requested() {
    if (!end_requested) return;
    end_requested = 0;
    dos_exit(1);
}

void host_services_reset() {
    end_requested = 0;
    recovery_reset();
}

}  // namespace dev
}  // namespace pc
