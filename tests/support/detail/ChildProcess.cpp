/*
 * Starts a program as leader of its own process group and later ends that group. The process id
 * and the stored status carry the state: polling reaps the child without blocking and keeps the
 * decoded status, since a child can be reaped only once. Signals are sent only after such a poll
 * found the leader unreaped. Stopping clears the process id, which turns later signals into
 * no-ops, while the status stays readable.
 */
#include "tests/support/detail/ChildProcess.h"

#include "tests/support/TestFiles.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

extern char** environ;

namespace mv::test::detail {

namespace {

// Follows the shell's convention: a child ended by SIGKILL (9) gives 137, one ended by SIGTERM
// (15) gives 143.
int DecodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

std::vector<std::string> EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
    for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
    return env;
}

// The pointers lead into the strings themselves, so `texts` must outlive them and stay unchanged.
// The null at the end is how exec finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// posix_spawn's helpers as one owner, so that every path destroys them.
struct SpawnSetup {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};

    explicit SpawnSetup(const ChildProcessSpec& launch) {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        // The flags switch on the two settings below; without them the child would share this
        // process's group and inherit the signals blocked in the calling thread.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
        // Group 0 means a new group whose id is the child's own pid, which is why kill with -pid_
        // reaches the child and its descendants in that group.
        posix_spawnattr_setpgroup(&attributes, 0);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        // A child that reads its input gets end of file at once instead of waiting on the
        // terminal.
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, launch.stdoutFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, launch.stderrFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Sockets of this process (a scripted server's listener, curl's connections) must not live
        // on in the child: a closed listener would still queue connections instead of refusing them.
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        // File actions run in the order they were added, so relative output paths are resolved
        // before the folder changes.
        if (!launch.workingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, launch.workingDir.c_str());
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

ChildProcess::ChildProcess(const ChildProcessSpec& launch) {
    SpawnSetup setup(launch);
    auto args = launch.argv;
    auto env = EnvironmentWith(launch.extraEnv);
    auto argPointers = Pointers(args);
    auto envPointers = Pointers(env);
    // posix_spawnp returns the error number itself, so errno is not consulted. An empty argv makes
    // at(0) throw std::out_of_range before anything starts.
    const int error = ::posix_spawnp(&pid_, args.at(0).c_str(), &setup.actions, &setup.attributes, argPointers.data(),
                                     envPointers.data());
    if (error != 0) {
        pid_ = -1;
        throw std::system_error(error, std::generic_category(), "cannot start " + args.at(0));
    }
}

ChildProcess::~ChildProcess() { Stop(); }

// The source is left with pid -1, so its destructor's Stop returns at once and the child has one
// owner.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), status_(std::exchange(other.status_, std::nullopt)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // The child held so far is ended and reaped first; its pid would otherwise be lost.
        Stop();
        pid_ = std::exchange(other.pid_, -1);
        status_ = std::exchange(other.status_, std::nullopt);
    }
    return *this;
}

std::optional<int> ChildProcess::ExitStatus() {
    if (status_ || pid_ <= 0) return status_;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs, and status_ stays empty.
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) status_ = DecodeStatus(status);
    return status_;
}

void ChildProcess::Stop(std::chrono::milliseconds grace) {
    if (pid_ <= 0) return;
    // Signal the group only while its leader is unreaped: only then is its id surely ours.
    if (!ExitStatus()) {
        ::kill(-pid_, SIGTERM);
        ::kill(-pid_, SIGCONT);  // a halted group ends only once it goes on
        const auto deadline = std::chrono::steady_clock::now() + grace;
        while (!ExitStatus() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (!status_) {
        ::kill(-pid_, SIGKILL);
        int status = 0;
        // SIGKILL cannot be caught, so this wait may block; it is repeated when a signal
        // interrupts it.
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
        status_ = DecodeStatus(status);
    }
    pid_ = -1;
}

void ChildProcess::Pause() {
    if (pid_ > 0 && !ExitStatus()) ::kill(-pid_, SIGSTOP);
}

void ChildProcess::Resume() {
    if (pid_ > 0 && !ExitStatus()) ::kill(-pid_, SIGCONT);
}

bool WaitForOutput(ChildProcess& process, const std::filesystem::path& file, const std::string& text,
                   std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        // ReadFile throws on a missing file, so existence is asked first. The file is looked at
        // before the process, so text already written counts even if the process has ended.
        if (std::filesystem::exists(file, error) && ReadFile(file).find(text) != std::string::npos) return true;
        if (!process.Running()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace mv::test::detail
