// Process-wide events that end a server-like program: a termination signal
// (SIGTERM, SIGINT) or its standard input closing.
#pragma once

namespace calverond::platform {

// Call once on the main thread before any other thread starts: termination
// signals are then delivered only to wait_for_termination_signal, and a
// closed peer never raises SIGPIPE.
void take_termination_signals();

// Blocks until a termination signal arrives.
void wait_for_termination_signal();

// Blocks until standard input reaches its end (or fails).
void wait_for_stdin_end();

}  // namespace calverond::platform
