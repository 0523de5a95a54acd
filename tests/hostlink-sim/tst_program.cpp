// The program bin/hostlink-sim: its options, its errors and a clean exit.
#include "raw_host.h"

#include <hostlinksim/simulator.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

bool exists(const std::string &path)
{
    struct stat st
    {
    };
    // Any failure of stat counts as absent, not just a missing file.
    return stat(path.c_str(), &st) == 0;
}

struct Child
{
    pid_t pid = -1;
    int out = -1; // stdout and stderr together
};

// Runs the program with the given arguments and returns without waiting. The caller passes the
// result to finish, which reaps the process and closes the pipe.
Child start(std::vector<std::string> args)
{
    args.insert(args.begin(), HOSTLINK_SIM_PROGRAM);
    int pipefd[2];
    // Close-on-exec keeps the original pipe descriptors out of the new program. The copies that
    // dup2 makes on 1 and 2 do not inherit the flag, so they survive execv.
    if (pipe2(pipefd, O_CLOEXEC) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], 1);
        dup2(pipefd[1], 2);
        // The pointers refer to the strings in args, which must stay unchanged until execv has
        // taken them.
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only if execv failed. _exit leaves the forked copy of the test program without
        // running its exit handlers or flushing its buffers a second time.
        _exit(127);
    }
    // The parent must give up its write end, or the read loop in finish would never see end of
    // file.
    close(pipefd[1]);
    return {pid, pipefd[0]};
}

// Waits for the exit within the time; -1 if it did not end (it is then killed).
int finish(Child &run, std::string *output = nullptr, std::chrono::milliseconds limit = 10s)
{
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + limit;
    pid_t r = 0;
    // WNOHANG returns 0 while the child is still running, so the loop can watch the deadline as
    // well.
    while ((r = waitpid(run.pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
    // Still 0 means the time ran out. The second waitpid blocks, which is fine after SIGKILL, and
    // leaves no zombie behind.
    if (r == 0) {
        kill(run.pid, SIGKILL);
        waitpid(run.pid, &status, 0);
        status = -1;
    }
    // Output is collected only after the exit, so it has to fit into the pipe's buffer; a child
    // that filled it would block until the limit.
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(run.out, buf, sizeof buf)) > 0;)
        text.append(buf, size_t(n));
    close(run.out);
    if (output) *output = text;
    if (status == -1) return -1;
    // Death by a signal maps to 128 plus its number, as shells do: an unhandled SIGTERM gives 143.
    // A test that expects 0 after SIGTERM thus proves that the program handled it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool waitFor(const std::string &path, std::chrono::milliseconds limit = 10s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!exists(path) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
    // Looks once more, so a path that appears during the last sleep still counts.
    return exists(path);
}

// An adapter's four pipes appear one after the other; a host connects only once all are there.
bool waitForPipes(const std::string &folder)
{
    // Each pipe gets the full time limit of its own.
    for (const char *pipe : {"/PIPE00", "/PIPE01", "/PIPE02", "/PIPE03"})
        if (!waitFor(folder + pipe)) return false;
    return true;
}

} // namespace

TEST(Program, HelpDocumentsEveryOption)
{
    Child run = start({"--help"});
    std::string out;
    EXPECT_EQ(finish(run, &out), 0);
    for (const char *option : {"--root", "--adapters", "--type", "--channels", "--firmware", "--serial",
                               "--profile", "--load", "--separate-buses", "--unplug-after", "--help", "quiet",
                               "demo", "flood", "paced", "0x0101", "0x0102", "HOSTLINK-2I", "HOSTLINK-I"})
        EXPECT_NE(out.find(option), std::string::npos) << option;
}

TEST(Program, BadOptionsGetAMessageAndFail)
{
    // Several cases sit just outside a limit: 9 adapters, a load of 101, and a serial number of 13
    // characters where an answer holds 12.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--firmware", "0x0103"},
        {"--adapters", "0"},
        {"--adapters", "9"},
        {"--adapters", "two"},
        {"--channels", "3"},
        {"--profile", "fast"},
        {"--load", "101"},
        {"--load", "-1"},
        {"--unplug-after", "-5"},
        {"--serial", "THIRTEEN-LONG"},
        {"--type", ""},
        {"--adapters"},
        {"stray"},
    };
    for (const auto &args : cases) {
        Child run = start(args);
        std::string out;
        // Exit code 2 stands for bad options, as opposed to 1 when the root cannot be created.
        EXPECT_EQ(finish(run, &out), 2) << args[0];
        EXPECT_NE(out.find("hostlink-sim: "), std::string::npos) << args[0] << ": " << out;
    }
}

TEST(Program, ServesUntilTerminatedThenLeavesNothing)
{
    TempRoot root;
    const std::string classFolder = root.path + "/" + hostlinksim::kInterfaceClass;
    Child run = start({"--root", root.path, "--adapters", "2", "--type", "HOSTLINK-I", "--firmware", "0x0101",
                       "--serial", "SN0099", "--profile", "demo"});
    // Waits for the second adapter, since that is the one the test talks to.
    ASSERT_TRUE(waitForPipes(classFolder + "/adapter1"));
    {
        // The inner block ends the host's lifetime before the program is told to stop.
        RawHost host(classFolder + "/adapter1");
        ASSERT_TRUE(host.connected());
        const auto type = host.command({0x12, 0x15, 0x01, 0x00});
        ASSERT_TRUE(type);
        EXPECT_EQ(std::string(type->begin() + 4, type->begin() + 14), "HOSTLINK-I");
        EXPECT_EQ((*host.command({0x12, 0x13, 0x01, 0x00}))[4], 1);
        EXPECT_EQ((*host.command({0x12, 0x12, 0x01, 0x00}))[4], 0x01);
        const auto serial = host.command({0x12, 0x14, 0x01, 0x00});
        // The given number belongs to adapter0 and the next adapter counts on from it; SN0099
        // becoming SN0100 also shows the carry across digits.
        EXPECT_EQ(std::string(serial->begin() + 4, serial->begin() + 10), "SN0100");
        // Demo traffic once the channel is started.
        ASSERT_TRUE(host.command(cmdTiming(0, false, 0x00, 0x1C)));
        ASSERT_TRUE(host.command(cmdFilter(0, true, 0, ~0u)));
        ASSERT_TRUE(host.command(cmdStart(0)));
        EXPECT_FALSE(host.records(10).empty());
    }
    kill(run.pid, SIGTERM);
    EXPECT_EQ(finish(run), 0);
    EXPECT_FALSE(exists(classFolder));
}

TEST(Program, UnplugsAfterTheSetTime)
{
    TempRoot root;
    const std::string folder = root.path + "/" + hostlinksim::kInterfaceClass + "/adapter0";
    Child run = start({"--root", root.path, "--unplug-after", "300"});
    ASSERT_TRUE(waitForPipes(folder));
    RawHost host(folder);
    ASSERT_TRUE(host.connected());
    // An empty result means end of file, while no value at all means that nothing came within the
    // ten seconds. Hence the two separate checks.
    const auto eof = host.read(0, 10000);
    ASSERT_TRUE(eof);
    EXPECT_TRUE(eof->empty());
    EXPECT_EQ(finish(run), 0);
    EXPECT_FALSE(exists(folder));
}

TEST(Program, RootThatCannotBeCreatedIsAnError)
{
    TempRoot root;
    // A plain file as parent makes creating the folder fail even for a privileged user, whom
    // permission bits would not stop.
    const std::string file = root.path + "/plain-file";
    close(open(file.c_str(), O_CREAT | O_WRONLY, 0600));
    Child run = start({"--root", file + "/below"});
    std::string out;
    EXPECT_EQ(finish(run, &out), 1);
    EXPECT_NE(out.find("cannot create"), std::string::npos) << out;
}
