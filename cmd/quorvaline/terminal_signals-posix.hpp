// Signals and job control while the terminal is switched: which signals
// get handlers, the handlers put in place and taken away with the signals
// blocked around each change, and a count the handlers keep of the prompts
// they wrote again after a stop.
#pragma once

#include <signal.h>

#include <csignal>

namespace posix_terminal {

// How many times a prompt has been written again after a stop.
extern volatile std::sig_atomic_t promptsWrittenAgain;

// The signals that have handlers while the terminal is switched.
const sigset_t& handledSignals();

// The handled signals blocked for as long as it lives.
class SignalsBlocked {
 public:
  SignalsBlocked() { sigprocmask(SIG_BLOCK, &handledSignals(), &previousMask_); }
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &previousMask_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t previousMask_;
};

// The signal handlers while the terminal is switched, and what they replaced.
class Handlers {
 public:
  Handlers() { sigprocmask(SIG_SETMASK, nullptr, &previousMask_); }

  // Both may be called again, in any order: the mask comes back to what it
  // was when the handlers were made.
  void block() { sigprocmask(SIG_BLOCK, &handledSignals(), nullptr); }
  void unblock() { sigprocmask(SIG_SETMASK, &previousMask_, nullptr); }

  // Installs a handler for every ending and stopping signal not ignored
  // from the start, and for SIGCONT. Called with the signals blocked.
  void install();
  void restore();

 private:
  sigset_t previousMask_;
  struct sigaction stopping_;
  struct sigaction previous_[NSIG];
  bool installed_[NSIG];
};

}  // namespace posix_terminal
