#pragma once
// SIGINT and SIGTERM held back while a run makes something it must remove if it does not finish
// (the report's hidden folder): the handler only records the signal (async-signal-safe), the run
// asks between its pieces, layers and iterations (ThrowIfSignalled), and unwinds with
// ESignalled, removing what it made on the way; Run then ends the process by the same signal, so
// that a shell sees what Ctrl-C always gives (status 130 for SIGINT).

#include <csignal>

namespace cli {

// The run was asked to stop by Signal; nothing of ours catches it but Run.
struct ESignalled {
    int Signal;
};

class SignalDeferral {
public:
    SignalDeferral();
    // Restores the handlers found. A signal that arrived after the last check, on a run that is not
    // unwinding, ends the process here.
    ~SignalDeferral();
    SignalDeferral(const SignalDeferral&) = delete;
    SignalDeferral& operator=(const SignalDeferral&) = delete;
};

// From a signal handler: true when a deferral is active, which now holds signal for the run to
// act on; false when the caller must end the process itself.
bool DeferSignal(int signal) noexcept;

// Raises ESignalled when a deferred signal waits.
void ThrowIfSignalled();

// Ends the process by signal, its default action restored.
[[noreturn]] void EndBySignal(int signal);

}  // namespace cli
