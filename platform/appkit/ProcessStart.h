// What the program sets right for itself at start, whoever started it and however.
#pragma once

namespace platform {

// Opens /dev/null as standard input, output or error where one is closed, so that nothing opened
// later takes its number (a display connection on 2 would get every warning in its protocol
// stream). Puts SIGCHLD back to its default, which a launcher may have left ignored: the system
// would then reap the URL handler, and how it ended could not be known. Called first, before Qt
// or GLib opens anything and before any thread exists.
void prepareProcessStart();

} // namespace platform
