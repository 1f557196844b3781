// Ending a process whose threads are still running: the clean-up hook runs and standard output is
// flushed, but no destructor does. Any thread may call; the first decides how the process ends,
// and later ones wait for that.
#pragma once

// The status of a failure that has no status of its own.
inline constexpr int PROCESS_FAILURE = 255;

void process_set_exit_hook(void (*hook)());

[[noreturn]] void process_exit(int status);

// Ends by the default action of `signal`, which the calling thread may have blocked.
[[noreturn]] void process_exit_by_signal(int signal);
