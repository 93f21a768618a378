#pragma once

// What the signal handlers of the POSIX standard handles touch, and only
// that: the state they share with the program's thread, and the handlers'
// installation (terminal_signals.cpp). The terminal object beside them
// (terminal_io.cpp) reads and sets the state.
//
// Set or read inside a handler, so each is a volatile sig_atomic_t or is
// written only before the handlers are installed.

#include <signal.h>
#include <termios.h>

#include <csignal>

namespace platform::posix {

// Set by the SIGINT handler and acted on by the terminal above; a break
// typed on the terminal (sent by the kernel) is told from one sent by kill.
constexpr std::sig_atomic_t kBreakSent = 1;
constexpr std::sig_atomic_t kBreakTyped = 2;
extern volatile std::sig_atomic_t gBreakRequested;
// Which settings the terminal has: its own, quiet or raw. Set before they
// are applied, so that a signal arriving meanwhile restores them.
constexpr std::sig_atomic_t kOwnSettings = 0;
constexpr std::sig_atomic_t kQuietSettings = 1;
constexpr std::sig_atomic_t kRawSettings = 2;
extern volatile std::sig_atomic_t gSettings;
// A line is being edited: a stop and continue must bring raw mode back.
extern volatile std::sig_atomic_t gEditing;
// Continued after a stop while editing: the line is to be shown again.
extern volatile std::sig_atomic_t gResumed;
// The terminal's own settings, the quiet and the raw ones, fixed at Start.
extern termios gSaved;
extern termios gQuiet;
extern termios gRaw;
// The bytes read ahead of the line reader's read, which an ending signal's
// handler gives back to a file (the ring itself is no object for a handler
// to read): at most kRingChunks - 1 reads, which fits.
extern volatile std::sig_atomic_t gBytesReadAhead;
// Standard input can be set back (a file): reads ahead are counted in
// gBytesReadAhead with every signal held, so that a handler never finds a read
// done and not yet counted. Set at Start, before the handlers.
extern bool gInputSeekable;

// Puts the terminal in the quiet or the raw settings.
void UseSettings(std::sig_atomic_t settings);
// Puts the terminal's own settings back, as every way out must (also from
// the signal handlers).
void RestoreSettings();

// Whether signal_number was ignored when the program started.
bool IgnoredAtStart(int signal_number);
// SIGINT raises the break, where it is not ignored.
void TakeBreak();
// Takes over every signal whose default action ends the process and that
// is not ignored, keeping the action it had: on a terminal and off it
// alike, where what was read ahead is given back and SIGPIPE must not cut a
// break short.
void TakeOverEndingSignals();
// On a terminal: a stop (SIGTSTP, where it is not ignored) and a continue
// (SIGCONT) put the terminal's settings right.
void TakeStops(bool suspend_ignored);

} // namespace platform::posix
