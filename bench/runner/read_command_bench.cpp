// vostrel read against vostrel check, whole processes, in pairs: to CSV and to
// JSON lines, with the default threads and with --threads 1, on the numeric and
// the text file of yxdb_reader_bench. Prints the median of the pairs' ratios
// and the peak memory of read.
//
//   read_command_bench [--records=N] [--pairs=N]     (pin it: taskset -c 2-6 ...)
// The files are those yxdb_reader_bench writes into VOSTREL_BENCH_DIR (or the
// temporary folder); it is run to write them when they are missing.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

// Runs the vostrel program's check and read commands on the same files and prints how their times
// compare. run starts one child process, waits for it and returns its wall time, peak memory and
// success; main sees to it that the bench files exist, then goes through each mix of file, thread
// setting and output format. Every mix begins with one uncounted run of both commands, followed by
// the counted pairs. A counted run that fails ends the program with 1.
extern char** environ;

namespace
{
struct Outcome
{
    double seconds = 0;
    long peakKilobytes = 0;
    bool ok = false;
    std::string out; // first line of standard output, when kept
};

Outcome run(const std::vector<std::string>& arguments, bool keepOutput = false)
{
    // The pointers lead into the strings of arguments, which must stay alive until the child has
    // started. posix_spawn needs the closing null and takes argv[0] as a path, without searching
    // PATH.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    char captured[] = "/tmp/vostrel-bench-out-XXXXXX";
    // mkstemp replaces the X's in place, so captured has to be a writable array; it then holds the
    // name that unlink needs.
    const int outFd = keepOutput ? mkstemp(captured) : open("/dev/null", O_WRONLY);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid;
    Outcome outcome;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
    {
        std::fprintf(stderr, "cannot run %s\n", argv[0]);
        std::exit(1);
    }
    int status = 0;
    // wait4 reports the usage of this one child, where getrusage would give the largest peak among
    // all children waited for so far. Linux counts ru_maxrss in KiB.
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    clock_gettime(CLOCK_MONOTONIC, &end);
    posix_spawn_file_actions_destroy(&actions);
    // The nanosecond part may be negative and still adds up: from 1.9 s to 3.1 s is 2 - 0.8 = 1.2
    // s.
    outcome.seconds = double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) * 1e-9;
    outcome.peakKilobytes = usage.ru_maxrss;
    outcome.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (keepOutput)
    {
        char line[4096] = {0};
        // The child wrote through a duplicate of this descriptor and so moved the shared file
        // offset; without going back to the start, read would find nothing.
        lseek(outFd, 0, SEEK_SET);
        // Keeps up to 4095 bytes, however many lines they hold.
        const ssize_t n = read(outFd, line, sizeof line - 1);
        outcome.out.assign(line, n > 0 ? size_t(n) : 0);
        unlink(captured);
    }
    close(outFd);
    return outcome;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}
} // namespace

int main(int argc, char** argv)
{
    long long records = 2000000;
    int pairs = 11;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp(argv[i], "--records=", 10) == 0)
            records = std::atoll(argv[i] + 10);
        else if (std::strncmp(argv[i], "--pairs=", 8) == 0)
            pairs = std::max(1, std::atoi(argv[i] + 8));
        else
        {
            std::fprintf(stderr, "usage: %s [--records=N] [--pairs=N]\n", argv[0]);
            return 2;
        }
    }
    const char* dirVariable = std::getenv("VOSTREL_BENCH_DIR");
    const char* tmpVariable = std::getenv("TMPDIR");
    const std::string dir = dirVariable ? dirVariable : tmpVariable ? tmpVariable : "/tmp";
    const std::string vostrel = VOSTREL_VOSTREL_PATH;
    const auto fileOf = [&](const char* layout) {
        return dir + "/vostrel-bench-v1-" + layout + "-" + std::to_string(records) + ".yxdb";
    };
    if (!exists(fileOf("numeric")) || !exists(fileOf("text")))
    {
        std::printf("writing the files with yxdb_reader_bench...\n");
        std::fflush(stdout);
        // The filter matches only an empty name, so no benchmark is run and the process just
        // writes its files.
        run({VOSTREL_READER_BENCH_PATH, "--records=" + std::to_string(records), "--benchmark_filter=^$"});
    }
    // Looks for the option in check's own help text. If it is not there, check runs with its
    // defaults in the --threads 1 rows too.
    const bool checkTakesThreads = run({vostrel, "check", "--help"}, true).out.find("--threads") != std::string::npos;

    cpu_set_t cpus;
    // The affinity mask reflects taskset, so the count printed is of the cores this process may
    // use, not of those in the machine.
    sched_getaffinity(0, sizeof cpus, &cpus);
    std::printf("%d cores available; %d pairs each, median of read / check per pair; %lld records\n", CPU_COUNT(&cpus),
                pairs, records);
    for (const char* layout : {"numeric", "text"})
    {
        const std::string file = fileOf(layout);
        for (const bool oneThread : {false, true})
        {
            std::vector<std::string> check{vostrel, "check", file};
            if (oneThread && checkTakesThreads)
                check.insert(check.end(), {"--threads", "1"});
            for (const char* format : {"csv", "jsonl"})
            {
                std::vector<std::string> read{vostrel, "read", file, "--format", format, "-o", "/dev/null"};
                if (oneThread)
                    read.insert(read.end(), {"--threads", "1"});
                // One run of each with the result dropped, so that the first counted pair does not
                // pay for bringing the file into the page cache.
                run(check);
                run(read);
                std::vector<double> ratios, readTimes, checkTimes;
                long peak = 0;
                for (int i = 0; i < pairs; ++i)
                {
                    // Alternate which runs first, so that neither always finds a warmer machine.
                    Outcome a, b;
                    if (i % 2)
                        b = run(read), a = run(check);
                    else
                        a = run(check), b = run(read);
                    if (!a.ok || !b.ok)
                    {
                        std::fprintf(stderr, "a run failed: %s\n", file.c_str());
                        return 1;
                    }
                    // Dividing within the pair lets a slow spell of the machine weigh on both
                    // times. The median of these ratios can differ from the ratio of the two
                    // median times printed beside it.
                    ratios.push_back(b.seconds / a.seconds);
                    readTimes.push_back(b.seconds);
                    checkTimes.push_back(a.seconds);
                    // The largest peak over the pairs, not a median.
                    peak = std::max(peak, b.peakKilobytes);
                }
                std::printf("%-8s read %-5s ÷ check, %-11s %.2f   (read %.1f ms, check %.1f ms, read's peak %ld KiB)\n",
                            layout, format, oneThread ? "--threads 1" : "default", median(ratios),
                            median(readTimes) * 1e3, median(checkTimes) * 1e3, peak);
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
