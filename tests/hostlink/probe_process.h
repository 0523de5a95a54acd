// A probe program run in a process of its own, with its standard input and output on pipes:
// lines are read from it, its input closed to let it end, and the whole process can be stopped
// and continued.
#ifndef TST_HOSTLINK_PROBE_PROCESS_H
#define TST_HOSTLINK_PROBE_PROCESS_H

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class ProbeProcess
{
public:
    ProbeProcess(const char *program, const std::vector<std::string> &args)
    {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0) return;
        if (pipe2(out, O_CLOEXEC) != 0) {
            close(in[0]);
            close(in[1]);
            return;
        }
        std::vector<char *> argv{const_cast<char *>(program)};
        for (const auto &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) { // nothing but dup2 and exec between fork and exec
            dup2(in[0], 0);
            dup2(out[1], 1);
            execv(program, argv.data());
            _exit(100);
        }
        close(in[0]);
        close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    ~ProbeProcess()
    {
        closeInput();
        if (pid_ > 0) {
            kill(pid_, SIGCONT); // a stopped probe could not end
            wait(5000);
        }
        if (out_ >= 0) close(out_);
    }
    ProbeProcess(const ProbeProcess &) = delete;
    ProbeProcess &operator=(const ProbeProcess &) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // The next line of output, without its end; empty after timeoutMs or at the end.
    std::string readLine(int timeoutMs = 10000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (const auto nl = buffered_.find('\n'); nl != std::string::npos) {
                std::string line = buffered_.substr(0, nl);
                buffered_.erase(0, nl + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || out_ < 0) return {};
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, int(left.count())) <= 0) continue;
            char chunk[256];
            const ssize_t n = read(out_, chunk, sizeof chunk);
            if (n <= 0) return {};
            buffered_.append(chunk, size_t(n));
        }
    }

    void writeLine(const std::string &line)
    {
        const std::string text = line + "\n";
        if (in_ >= 0 && write(in_, text.data(), text.size()) < 0) closeInput();
    }

    void closeInput()
    {
        if (in_ >= 0) close(in_);
        in_ = -1;
    }

    void signal(int sig)
    {
        if (pid_ > 0) kill(pid_, sig);
    }

    // Its exit code; -1 when it died of a signal, -2 when it had to be killed after timeoutMs.
    int wait(int timeoutMs = 20000)
    {
        if (pid_ <= 0) return -1;
        int status = 0;
        const auto start = std::chrono::steady_clock::now();
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeoutMs)) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                pid_ = -1;
                return -2;
            }
            usleep(5000);
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string buffered_;
};

#endif
