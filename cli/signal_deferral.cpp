/*
 * Records SIGINT and SIGTERM in process-wide flags while a SignalDeferral lives, so that the run
 * can act on them at its own checks. Only one deferral may live at a time, since a second would
 * overwrite the saved handlers.
 */
#include "cli/signal_deferral.h"

#include <cstdlib>
#include <exception>

namespace cli {

namespace {

volatile std::sig_atomic_t deferring = 0;
volatile std::sig_atomic_t pending = 0;  // the signal held back, 0: none

struct sigaction previousInt;
struct sigaction previousTerm;

extern "C" void HoldSignal(int signal) { pending = signal; }

}  // namespace

SignalDeferral::SignalDeferral() {
    // Cleared before the handlers go in, so a signal arriving right after is not wiped out.
    pending = 0;
    struct sigaction action {};
    action.sa_handler = HoldSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &previousInt);
    ::sigaction(SIGTERM, &action, &previousTerm);
    deferring = 1;
}

SignalDeferral::~SignalDeferral() {
    deferring = 0;
    ::sigaction(SIGINT, &previousInt, nullptr);
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    // During unwinding the process must not end here, or the remaining cleanup would be skipped.
    if (pending != 0 && std::uncaught_exceptions() == 0)
        EndBySignal(pending);
}

bool DeferSignal(int signal) noexcept {
    if (deferring == 0)
        return false;
    pending = signal;
    return true;
}

void ThrowIfSignalled() {
    if (pending != 0)
        throw ESignalled{pending};
}

void EndBySignal(int signal) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);  // should the signal be blocked
}

}  // namespace cli
