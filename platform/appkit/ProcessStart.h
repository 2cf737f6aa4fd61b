// What the program sets right for itself at start, whoever started it and however.
#pragma once

namespace platform {

// Opens /dev/null as standard input, output and error where one is closed, so that nothing
// opened later takes its number (the display connection on 2 would get every warning written
// into its protocol stream), and puts SIGCHLD back to its default, which a launcher may have
// left ignored (the system would then reap the URL handler, and how it ended could not be known).
// Called first, before Qt or GLib opens anything and before any thread exists.
void prepareProcessStart();

} // namespace platform
