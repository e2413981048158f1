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

// Ends the process with `code` at once, after flushing the standard streams,
// without running static destructors or exit handlers: for an end while
// another thread may still be inside a library whose teardown would pull
// the ground from under it. A write still running on such a thread stops
// where it stood, as at a power loss: SQLite's journal and the atomic
// replacement of files keep those whole; only a plain file write in
// progress is left short.
[[noreturn]] void end_process_now(int code);

}  // namespace calverond::platform
