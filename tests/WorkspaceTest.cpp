// Handing a URL to the real registered handler of its scheme. Each test runs in a process of
// its own, since GIO reads the handler registry once; each has a session bus address that
// accepts connections and never answers, so a hand-over that touched D-Bus would hang.
#include "platform/appkit/Workspace.h"

#include "core/TargetURL.h"
#include "support/SchemeHandler.h"

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <linux/close_range.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <optional>
#include <pthread.h>
#include <sched.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char **environ;

using namespace platform;
namespace fs = std::filesystem;

namespace {

// A private desktop with a silent session bus and a folder for handler scripts on PATH.
class WorkspaceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        handler.applyToThisProcess();
        fs::create_directories(bin());
        setenv("PATH", (bin() + ":" + getenv("PATH")).c_str(), 1);
        const std::string socketPath = handler.folder() + "/bus";
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
        socketPath.copy(address.sun_path, socketPath.size());
        // Not inherited by the handlers the test starts: set apart, as macOS has no SOCK_CLOEXEC.
        bus = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(fcntl(bus, F_SETFD, FD_CLOEXEC), 0);
        ASSERT_EQ(bind(bus, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
        ASSERT_EQ(listen(bus, 16), 0);
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socketPath).c_str(), 1);
    }
    void TearDown() override { close(bus); }

    std::string bin() const { return handler.folder() + "/bin"; }
    std::string script(const std::string &name, const std::string &text,
        fs::perms mode = fs::perms::owner_all) const
    {
        const std::string path = bin() + "/" + name;
        std::ofstream(path) << text;
        fs::permissions(path, mode, fs::perm_options::replace);
        return path;
    }
    std::string read(const std::string &name) const
    {
        std::stringstream text;
        text << std::ifstream(handler.folder() + "/" + name).rdbuf();
        return text.str();
    }

    SchemeHandler handler;
    int bus = -1;
};

// This process's children and the state /proc gives each ('Z' for a zombie).
std::vector<std::pair<pid_t, char>> children()
{
    std::vector<std::pair<pid_t, char>> found;
    for (const auto &entry : fs::directory_iterator("/proc")) {
        std::ifstream file(entry.path() / "stat");
        std::string stat;
        if (!std::getline(file, stat) || stat.rfind(')') == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        char state = 0;
        pid_t parent = 0;
        fields >> state >> parent;
        if (parent == getpid())
            found.emplace_back(std::stoi(entry.path().filename()), state);
    }
    return found;
}

// Filters this thread's system calls, and those of the threads and processes it starts from
// now on, through a seccomp program.
bool filterSystemCalls(std::vector<sock_filter> filter)
{
    const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

const std::string url
    = core::targetURL({u"it's $(touch pwned) \"quoted\"", u"Caf\u00E9 %u"}).absoluteString();

struct Handler
{
    const char *name;
    // The desktop entry's keys, with {folder} for the test's folder and {script} for the path of
    // the script below once written; empty for no handler.
    const char *keys;
    // A handler script, with {folder} as above, written under the row's name; or none.
    const char *script;
    bool handedOver;
    // Still running when the answer comes; otherwise it has ended and been reaped.
    bool keepsRunning = false;
    // Whether the URL reaches the handler; by default, when it is handed over.
    std::optional<bool> receivesURL = {};
    // The hand-over runs with SIGCHLD ignored, as a launcher can leave it.
    bool childSignalIgnored = false;
    fs::perms scriptMode = fs::perms::owner_all;
};

// The text with each {name} in it replaced by the value.
std::string filledIn(std::string text, const std::string &name, const std::string &value)
{
    for (auto at = text.find(name); at != std::string::npos;
         at = text.find(name, at + value.size()))
        text.replace(at, name.size(), value);
    return text;
}

void PrintTo(const Handler &handler, std::ostream *out)
{
    *out << handler.name;
}

} // namespace

class HandlerTable : public WorkspaceTest, public testing::WithParamInterface<Handler>
{ };

// What the hand-over answers for each kind of handler; the URL reaches every one that started,
// and no started handler is left as a zombie.
TEST_P(HandlerTable, AnswersWhetherTheHandlersProgramStarted)
{
    const Handler &row = GetParam();
    std::string keys = filledIn(row.keys, "{folder}", handler.folder());
    if (row.script)
        keys = filledIn(keys, "{script}",
            script(row.name, filledIn(row.script, "{folder}", handler.folder()), row.scriptMode));
    if (!keys.empty())
        handler.registerEntry(keys);

    const auto previousChildSignal = signal(SIGCHLD, row.childSignalIgnored ? SIG_IGN : SIG_DFL);
    const bool opened = Workspace::sharedWorkspace().openURL(URL(url));
    signal(SIGCHLD, previousChildSignal);
    EXPECT_EQ(opened, row.handedOver);
    if (row.receivesURL.value_or(row.handedOver))
        EXPECT_EQ(handler.receivedURLs(1), std::vector<std::string>{url});
    else
        EXPECT_TRUE(handler.receivedURLs(1, std::chrono::milliseconds(0)).empty());
    EXPECT_FALSE(fs::exists("pwned"));

    // Ended handlers were reaped before the answer. A running one is left alone, with no
    // thread waiting for it: the program ends moments later, and init reaps it.
    const auto running = children();
    ASSERT_EQ(running.size(), row.keepsRunning ? 1u : 0u);
    if (row.keepsRunning) {
        kill(running[0].first, SIGTERM);
        int status = 0;
        EXPECT_EQ(waitpid(running[0].first, &status, 0), running[0].first)
            << "the handler was reaped by the hand-over";
    } else {
        for (const auto &[pid, state] : running)
            EXPECT_NE(state, 'Z') << "handler " << pid << " is a zombie";
    }
}

// The entries that start the test's own recorder of URLs, or the row's script, with the URL.
constexpr const char *recordsURL = "Exec=" RECORD_URL_SCRIPT " {folder}/urls %u\n";
constexpr const char *runsScript = "Exec={script} %u\n";

static const Handler handlers[] = {
    {"RecordsAndExits", recordsURL, nullptr, true},
    // Within the moment after its start, only an exit with status 0 hands the list over: the
    // handler may have had it and failed anyway, and a second try at worst repeats a to-do.
    {"RecordsAndFailsAtOnce", runsScript,
        "#!/bin/sh\nprintf '%s\\n' \"$1\" >> {folder}/urls\nexit 1\n", false, false, true},
    {"FailsAfterAMoment", runsScript, "#!/bin/sh\nsleep 0.3\nexit 1\n", false},
    {"CrashesAtOnce", runsScript, "#!/bin/sh\nkill -SEGV $$\n", false},
    // Past the moment after its start, the handler counts as started whatever it does.
    {"FailsOnlyAfterItsStartCounts", runsScript, "#!/bin/sh\nsleep 0.6\nexit 127\n", true, true,
        false},
    // With SIGCHLD ignored the system reaps the handler itself, and how it ended is unknown.
    {.name = "CannotRunItsProgramWithChildSignalIgnored",
        .keys = "Exec=env FOO=1 /no/such/program %u\n",
        .script = nullptr,
        .handedOver = false,
        .childSignalIgnored = true},
    {.name = "RecordsAndExitsWithChildSignalIgnored",
        .keys = recordsURL,
        .script = nullptr,
        .handedOver = false,
        .receivesURL = true,
        .childSignalIgnored = true},
    {"RunsForThirtySeconds", runsScript,
        "#!/bin/sh\nprintf '%s\\n' \"$1\" >> {folder}/urls\nexec sleep 30\n", true, true},
    {"MissingProgram", "Exec={folder}/bin/missing %u\n", nullptr, false},
    {.name = "NotExecutable",
        .keys = runsScript,
        .script = "#!/bin/sh\nprintf '%s\\n' \"$1\" >> {folder}/urls\n",
        .handedOver = false,
        .scriptMode = fs::perms::owner_read | fs::perms::owner_write},
    {"BrokenInterpreterLine", runsScript,
        "#!/no/such/interpreter\nprintf '%s\\n' \"$1\" >> {folder}/urls\n", false},
    {"EnvToAMissingProgram", "Exec=env FOO=1 /no/such/program %u\n", nullptr, false},
    {"NoHandler", "", nullptr, false},
    // GIO would start these without the URL, which a things: URL cannot be as a file.
    {"TakesOnlyFiles", "Exec=" RECORD_URL_SCRIPT " {folder}/urls %F\n", nullptr, false},
    {"TakesNoArgument", "Exec=" RECORD_URL_SCRIPT " {folder}/urls\n", nullptr, false},
};
INSTANTIATE_TEST_SUITE_P(Workspace, HandlerTable, testing::ValuesIn(handlers),
    [](const testing::TestParamInfo<Handler> &info) { return info.param.name; });

// The Exec line is split first and field codes replaced inside each argument; Path is the
// working directory; the environment names the entry and the handler's own pid, as GIO does.
TEST_F(WorkspaceTest, BuildsTheCommandLineAsGIODoes)
{
    fs::create_directories(handler.folder() + "/work");
    const std::string arguments = script("arguments",
        "#!/bin/sh\n{ pwd; printf '[%s]' \"$@\"; echo; echo \"$GIO_LAUNCHED_DESKTOP_FILE\";"
        " [ \"$GIO_LAUNCHED_DESKTOP_FILE_PID\" = $$ ] && echo own-pid; } > "
            + handler.folder() + "/arguments\n");
    handler.registerEntry("Exec=" + arguments
        + " --name=%c %k \"two words\" '%u' 100%% %i --url=%u %u %f %v\n"
          "Path="
        + handler.folder() + "/work\nIcon=brindle.png\n");
    EXPECT_TRUE(Workspace::sharedWorkspace().openURL(URL(url)));
    const std::string entry = handler.folder() + "/data/applications/recorder.desktop";
    EXPECT_EQ(read("arguments"),
        handler.folder() + "/work\n[--name=Recorder][" + entry + "][two words][" + url
            + "][100%][--icon][brindle][--url=]\n" + entry + "\nown-pid\n");
}

// What the handler's process inherits: exactly this process's environment with the entry's two
// variables, standard input from /dev/null, standard output and error shared, no other
// descriptor (not even one left open without close-on-exec), and the same signal mask and
// ignored signals.
TEST_F(WorkspaceTest, TheHandlerInheritsWhatGIOWouldGiveIt)
{
    const int leaked = dup2(open("/dev/null", O_RDONLY), 42); // no close-on-exec
    ASSERT_EQ(leaked, 42);
    setenv("GIO_LAUNCHED_DESKTOP_FILE", "stale", 1);
    sigset_t blocked, before;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &blocked, &before);
    const auto previousHup = signal(SIGHUP, SIG_IGN);
    const auto previousUsr1 = signal(SIGUSR1, SIG_IGN);
    const std::string out = handler.folder() + "/inherited";
    // In Python, which leaves the signal mask as it finds it (a shell would clear it) and ignores
    // only SIGPIPE and SIGXFSZ of its own; the descriptor it reads the script from is left out.
    const std::string recorder = script("inherited",
        "#!/usr/bin/python3\nimport os, sys\nout = '" + out
            + "'\nfds = sorted(int(n) for n in os.listdir('/proc/self/fd'))\n"
              "links = {fd: os.readlink(f'/proc/self/fd/{fd}') for fd in fds if os.path.exists("
              "f'/proc/self/fd/{fd}')}\n"
              "open(out + '.fds', 'w').write(''.join(f'{fd} {to}\\n' for fd, to in links.items()"
              " if to != os.path.realpath(sys.argv[0])))\n"
              "status = open('/proc/self/status').read().splitlines()\n"
              "sig = dict(line.split(':\\t') for line in status if line.startswith('Sig'))\n"
              "ign = int(sig['SigIgn'], 16) & ~((1 << 12) | (1 << 24))\n"
              "open(out + '.signals', "
              "'w').write(f\"SigBlk:\\t{sig['SigBlk']}\\nSigIgn:\\t{ign:016x}\\n\")\n"
              "open(out + '.env.tmp', 'wb').write(open('/proc/self/environ', 'rb').read())\n"
              "os.rename(out + '.env.tmp', out + '.env')\n");
    handler.registerEntry("Exec=" + recorder + " %u\n");
    const bool opened = Workspace::sharedWorkspace().openURL(URL(url));
    signal(SIGHUP, previousHup);
    signal(SIGUSR1, previousUsr1);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    close(leaked);
    ASSERT_TRUE(opened);
    for (int i = 0; i < 500 && read("inherited.env").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    const auto link
        = [](int fd) { return fs::read_symlink("/proc/self/fd/" + std::to_string(fd)); };
    EXPECT_EQ(read("inherited.fds"),
        "0 /dev/null\n1 " + link(1).string() + "\n2 " + link(2).string() + "\n");

    // Our signal mask, SIGUSR2 blocked, stays; of the ignored signals SIGUSR1 stays ignored and
    // SIGHUP is back to its default, as GIO's start puts SIGHUP, SIGINT, SIGTERM and SIGCHLD.
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    std::string expectedSignals = "SigBlk:\t";
    char hex[17];
    unsigned long long bits = 0;
    for (int sig = 1; sig < 64; ++sig)
        if (sig != SIGUSR2 ? sigismember(&mask, sig) == 1 : true)
            bits |= 1ULL << (sig - 1);
    std::snprintf(hex, sizeof hex, "%016llx", bits);
    expectedSignals += std::string(hex) + "\nSigIgn:\t";
    std::snprintf(hex, sizeof hex, "%016llx", 1ULL << (SIGUSR1 - 1));
    expectedSignals += std::string(hex) + "\n";
    EXPECT_EQ(read("inherited.signals"), expectedSignals);

    std::vector<std::string> expectedEnvironment;
    for (char **entry = environ; *entry; ++entry)
        if (std::string_view(*entry).rfind("GIO_LAUNCHED_DESKTOP_FILE=", 0) != 0)
            expectedEnvironment.emplace_back(*entry);
    const std::string entry = handler.folder() + "/data/applications/recorder.desktop";
    std::vector<std::string> environment;
    std::string pid, file;
    std::istringstream env(read("inherited.env"));
    for (std::string item; std::getline(env, item, '\0');) {
        if (item.rfind("GIO_LAUNCHED_DESKTOP_FILE_PID=", 0) == 0)
            pid = item.substr(item.find('=') + 1);
        else if (item.rfind("GIO_LAUNCHED_DESKTOP_FILE=", 0) == 0)
            file = item.substr(item.find('=') + 1);
        else
            environment.push_back(item);
    }
    std::sort(environment.begin(), environment.end());
    std::sort(expectedEnvironment.begin(), expectedEnvironment.end());
    EXPECT_EQ(environment, expectedEnvironment);
    EXPECT_EQ(file, entry); // in place of the stale one
    unsetenv("GIO_LAUNCHED_DESKTOP_FILE");
    EXPECT_FALSE(pid.empty()); // its value is checked with the command line
}

// Where the kernel has no close_range (before 5.9, or before 5.11 for its close-on-exec flag),
// every open descriptor is still kept from the handler, even one above the limit on descriptors,
// which a launcher can have lowered after opening it.
TEST_F(WorkspaceTest, KeepsEveryDescriptorFromTheHandlerWithoutCloseRange)
{
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    ASSERT_GT(limit.rlim_cur, 256u);
    const int high = int(limit.rlim_cur) - 1;
    ASSERT_EQ(dup2(open("/dev/null", O_RDONLY | O_CLOEXEC), high), high); // no close-on-exec
    const rlimit lowered{128, limit.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    // close_range answers ENOSYS in this process and its children, as on an older kernel.
    ASSERT_TRUE(filterSystemCalls({
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_close_range, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    }));
    ASSERT_NE(close_range(3, ~0U, CLOSE_RANGE_CLOEXEC), 0);

    const std::string out = handler.folder() + "/descriptor";
    handler.registerEntry("Exec="
        + script("descriptor",
            "#!/bin/sh\nif [ -e /proc/$$/fd/" + std::to_string(high)
                + " ]; then echo leaked; else"
                  " echo kept; fi > "
                + out + ".tmp\nmv " + out + ".tmp " + out + "\n")
        + " %u\n");
    EXPECT_TRUE(Workspace::sharedWorkspace().openURL(URL(url)));
    for (int i = 0; i < 500 && read("descriptor").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(read("descriptor"), "kept\n");
    close(high);
}

// Where no thread can be made, GLib's first lookup would end the whole process, and the list
// with it: nothing is handed over instead, and the process lives on.
TEST_F(WorkspaceTest, HandsNothingOverWhereNoThreadCanBeMade)
{
    handler.registerHandler();
    // clone3 answers ENOSYS, so that threads are made with clone, which refuses them (EAGAIN, as
    // at the limit on processes); a process, such as the handler's, can still be started.
    ASSERT_TRUE(filterSystemCalls({
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    }));
    ASSERT_THROW(std::thread([] {}).join(), std::system_error);

    Workspace::sharedWorkspace().prepareToOpenURL(URL(url));
    EXPECT_FALSE(Workspace::sharedWorkspace().openURL(URL(url)));
    EXPECT_TRUE(handler.receivedURLs(1, std::chrono::milliseconds(300)).empty());
}

TEST_F(WorkspaceTest, RunsATerminalHandlerInTheTerminalGIOWouldPick)
{
    script("gnome-terminal",
        "#!/bin/sh\nprintf '[%s]' \"$@\" > " + handler.folder()
            + "/terminal\n\"$2\" \"$3\" \"$4\"\n");
    handler.registerEntry(
        "Exec=" RECORD_URL_SCRIPT " " + handler.folder() + "/urls %u\nTerminal=true\n");
    EXPECT_TRUE(Workspace::sharedWorkspace().openURL(URL(url)));
    EXPECT_EQ(handler.receivedURLs(1), std::vector<std::string>{url});
    EXPECT_EQ(read("terminal"),
        "[--][" RECORD_URL_SCRIPT "][" + handler.folder() + "/urls][" + url + "]");
}

// Started from its Exec line: D-Bus activation could wait on the bus without end.
TEST_F(WorkspaceTest, StartsADBusActivatableHandlerFromItsExecLine)
{
    handler.registerEntry(
        "Exec=" RECORD_URL_SCRIPT " " + handler.folder() + "/urls %u\nDBusActivatable=true\n");
    EXPECT_TRUE(Workspace::sharedWorkspace().openURL(URL(url)));
    EXPECT_EQ(handler.receivedURLs(1), std::vector<std::string>{url});
}

TEST_F(WorkspaceTest, HandsEachURLOverExactlyAsOneArgument)
{
    handler.registerHandler();
    const std::string urls[] = {
        core::targetURL({u"First & second", u"Caf\u00E9 + 50%"}).absoluteString(),
        core::targetURL({u"$(touch pwned) `touch pwned`; touch pwned | \"' \\ %s %u"})
            .absoluteString(),
    };
    for (const std::string &each : urls)
        EXPECT_TRUE(Workspace::sharedWorkspace().openURL(URL(each)));
    EXPECT_EQ(handler.receivedURLs(2), std::vector<std::string>(std::begin(urls), std::end(urls)));
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(handler.folder() + "/home/pwned"));
}

TEST_F(WorkspaceTest, ReadyingAHandOverHandsNothingOverAndTheHandOverStillWorks)
{
    handler.registerHandler();
    Workspace::sharedWorkspace().prepareToOpenURL(URL(url));
    EXPECT_TRUE(handler.receivedURLs(1, std::chrono::milliseconds(300)).empty());
    EXPECT_TRUE(Workspace::sharedWorkspace().openURL(URL(url)));
    EXPECT_EQ(handler.receivedURLs(1), std::vector<std::string>{url});
}
