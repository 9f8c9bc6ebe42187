#include "tests/support/run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace lumbra_test {

namespace {

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& t : texts)
        pointers.push_back(t.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Waits until the pipe holds size bytes, as long as it keeps filling; once it is full the writer,
// which now waits for room, is stopped and continued, so that its write() returns the part it got
// through. A pipe that stays short of full for 20 ms holds the writer's last bytes.
void StallUntilFull(int fd, int size, pid_t writer) {
    int before = -1;
    for (int still = 0; still < 20; ++still) {
        int queued = 0;
        if (::ioctl(fd, FIONREAD, &queued) != 0)
            return;
        if (queued >= size) {
            ::kill(writer, SIGSTOP);
            // Until it has stopped (or ended, when its last bytes filled the pipe exactly); its
            // state stays for the final wait to collect.
            siginfo_t info{};
            while (::waitid(P_PID, static_cast<id_t>(writer), &info, WSTOPPED | WEXITED | WNOWAIT) < 0 &&
                   errno == EINTR) {}
            ::kill(writer, SIGCONT);
            return;
        }
        if (queued != before)
            still = 0;
        before = queued;
        ::usleep(1000);
    }
}

}  // namespace

std::vector<std::string> PlainEnvironment() {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "LC_ALL=C"};
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = std::getenv(name))
            env.push_back(std::string(name) + "=" + value);
    return env;
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env, Reader reader, const WhileRunning& whileRunning) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    int pipeSize = 0;  // the bytes stdout's pipe holds, for a stalling reader
    if (reader == Reader::Stalling && (pipeSize = ::fcntl(out[0], F_SETPIPE_SZ, 4096)) <= 0)
        throw std::runtime_error("cannot shrink the pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);

    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envp = env;
    std::vector<char*> argvPointers = Pointers(argv);
    std::vector<char*> envPointers = Pointers(envp);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argvPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
        ::close(out[0]);
        ::close(err[0]);
        throw std::runtime_error("cannot start " + program);
    }

    // Both pipes are drained together, so a child that fills one while we wait on the other
    // cannot stall.
    ProcessResult result;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.Out, &result.Err};
    int open = 2;
    while (open > 0) {
        if (whileRunning)
            whileRunning(pid, result.Err);
        if (::poll(fds, 2, whileRunning ? 100 : -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0)
                continue;
            if (k == 0 && reader == Reader::Stalling)
                StallUntilFull(fds[k].fd, pipeSize, pid);
            char buffer[65536];
            const ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[k]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[k].fd);
                fds[k].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

}  // namespace lumbra_test
