// What the daemon needs of its process.
#pragma once

// Must run before any other thread exists.
//
// - SIGINT and SIGTERM go to one thread, which ends the process through process_exit_by_signal;
//   one that was inherited as ignored stays so.
// - Standard output, unless it is a terminal, is written in blocks, several times a second.
// - There are descriptors enough for every port.
void set_up_process();
