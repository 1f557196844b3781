// Named threads, so that top, perf and gdb tell them apart. Names are cut to 15 characters.
#pragma once

#include <functional>
#include <string>

void name_this_thread(const std::string& name);

// Starts a thread that is never joined. Throws std::system_error when there is none to be had.
void start_thread(std::string name, std::function<void()> body);
