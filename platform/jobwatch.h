#pragma once

#ifndef _WIN32

#include <sys/types.h>

namespace qm {

// How long a watched program has to end after SIGTERM before SIGKILL ends it and what it started.
constexpr long kTermMilliseconds = 1000;

// To be called in a new child of the process `parent`, right after fork(): runs `program` with
// `argv` and `envp` in `folder`, its standard streams `input`, `output` and `error`, and watches
// it. The watcher leads the program's process group and is the subreaper of everything the
// program starts, so that also what the program starts in a session of its own (as Wine starts a
// detached process) comes back to it. It ends with the program, ending first what the program
// left running (Wine's server and its shared service processes excepted); on SIGTERM, SIGHUP or
// SIGINT (a cancel), or when `parent` ends in any way (a kill included), it asks the program and
// what it started to end, and ends them after kTermMilliseconds. Its exit status is the
// program's (128 plus the signal when a signal ended it). It keeps nothing of `parent` open.
// Uses plain system calls only.
[[noreturn]] void watchJob(pid_t parent, const char* program, char* const* argv, char* const* envp,
                           const char* folder, int input, int output, int error);

} // namespace qm

#endif
