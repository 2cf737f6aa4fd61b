// posix_spawn with both output pipes drained through poll(), so neither can fill and stall.
#include "Process.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

// Drains both pipes first and only then reaps the child, with one deadline covering both stages.
// The program is started by the path given, with no search of PATH. A failed start returns with
// `exited` false and the system's message in standardError.
ProcessResult runProcess(const std::string &program, const std::vector<std::string> &arguments,
    const std::vector<std::string> &extraEnvironment, std::chrono::milliseconds timeout)
{
    std::map<std::string, std::string> environment;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // Keyed by name, so an extra entry replaces the inherited one instead of standing beside
        // it: with HOME=/a inherited, an extra HOME=/b leaves only HOME=/b.
        environment[text.substr(0, text.find('='))] = text;
    }
    for (const std::string &text : extraEnvironment) {
        if (text.find('=') == std::string::npos)
            environment.erase(text);
        else
            environment[text.substr(0, text.find('='))] = text;
    }

    std::vector<std::string> argvStrings{program};
    argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
    // These hold bare pointers into argvStrings and environment, so both must be complete by now:
    // a later push into argvStrings could move the strings. posix_spawn needs a null pointer at
    // the end of each array.
    std::vector<char *> argv, envp;
    for (std::string &s : argvStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto &[name, text] : environment)
        envp.push_back(text.data());
    envp.push_back(nullptr);

    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    pid_t pid = 0;
    const int spawned
        = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write ends, or the reads below would never see the end of the
    // output.
    close(out[1]);
    close(err[1]);

    ProcessResult result;
    if (spawned != 0) {
        close(out[0]);
        close(err[0]);
        result.standardError = std::strerror(spawned);
        return result;
    }

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string *sinks[2] = {&result.standardOutput, &result.standardError};
    int open = 2;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        // poll() skips negative descriptors, so a pipe marked -1 below drops out while the other
        // is still read.
        if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            // A hang-up can arrive with output still buffered, so it leads to a read as well; the
            // pipe is closed only once read() returns no data.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (pollfd &fd : fds) {
        if (fd.fd >= 0)
            close(fd.fd);
    }

    // The outputs close before the process is reaped; give it until the deadline to go.
    int status = 0;
    // Polls every 2 ms rather than blocking, since a program can close its outputs and keep
    // running. After a kill above the deadline has already passed, so this ends in the blocking
    // waitpid, which leaves no zombie.
    while (true) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        usleep(2000);
    }
    // A run stopped by the deadline never counts as exited. One ended by SIGKILL reports signal 9
    // and exitStatus -1.
    result.exited = !result.timedOut && WIFEXITED(status);
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}
