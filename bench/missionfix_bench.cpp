// missionfix-bench: the program's speed, system calls and memory, measured in one run on the
// same files, and set against the physical limit of copying the same bytes: with cp for the
// typical mission, with dd in blocks of 64 KiB for missions with large text chunks.
//
//   missionfix-bench PROGRAM [--pairs N] [--runs N] [--work FOLDER] [--against OTHER]
//
// --against times another build of the program (an earlier version, say) in pairs with
// PROGRAM on the typical mission.
//
// The machine it runs on is usually shared, so every time is a median of many runs, and the
// program and cp take turns (alternating which goes first) so that both meet the same noise.
// Prints the figures, then a verdict for each expectation that does not depend on the
// machine's speed (memory, system calls); exits with status 1 when one of those fails. The
// time against dd, a ratio that a busy shared machine moves, is set against its goal but
// decides nothing.
#include "tools/sample_mission.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using missionfix::samples::buildMission;
using missionfix::samples::MissionParts;
using missionfix::samples::turnText;

constexpr std::size_t kMiB = 1024 * 1024;
constexpr std::size_t kCopyPiece = 61440;
constexpr std::size_t kPictureSize = 1337398;
constexpr std::size_t kPicturePixels = 1920 * 696;
// Every body streams through in pieces, so the peak is the same whatever the mission.
constexpr std::size_t kPeakMemoryLimit = 5 * kMiB;
// With a 64 MiB text chunk the run is mostly moving bytes, as dd is.
constexpr double kLargeMissionLimitAgainstDd = 1.5;

struct Options {
    std::string program;
    std::string against; // another build to time in pairs with the program, when given
    int pairs = 101;     // program and cp, alternately, on the typical mission
    int runs = 15;       // pairs of the program and dd per text size in the scaling series
    fs::path work;
};

// Runs a command with standard input from /dev/null and standard output and error into a
// file; returns its wall time. Anything but exit status 0 is fatal. posix_spawn starts the
// child without copying this process, so the time is the command's, whatever our own size.
double runCommand(const std::vector<std::string>& command, const fs::path& output) {
    std::vector<char*> argv;
    std::vector<std::string> words = command;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);

    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int error = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        throw std::runtime_error("cannot start '" + command.front() + "': " + std::strerror(error));
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("'" + command.front() + "' failed; its output is in " +
                                 output.string());
    }
    return std::chrono::duration<double>(end - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeWhole(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// One line of `strace -f -y`: "[PID ]read(3</path/file>, ..., 61440) = 61440".
struct TracedCall {
    std::string name;
    fs::path file;
    std::size_t bytes = 0;
};

std::optional<TracedCall> parseTracedCall(const std::string& line) {
    const std::size_t open = line.find('(');
    if (open == std::string::npos) {
        return std::nullopt;
    }
    const std::size_t nameStart = line.find_last_not_of("abcdefghijklmnopqrstuvwxyz0123456789_",
                                                        open - 1) +
                                  1; // npos + 1 is 0
    const std::size_t pathStart = line.find('<', open);
    const std::size_t pathEnd = line.find('>', pathStart);
    const std::size_t result = line.rfind(") = ");
    if (pathStart == std::string::npos || pathEnd == std::string::npos ||
        result == std::string::npos || result < pathEnd) {
        return std::nullopt;
    }
    const std::string bytes = line.substr(result + 4);
    if (bytes.empty() || bytes.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt; // a failed call
    }
    return TracedCall{line.substr(nameStart, open - nameStart),
                      line.substr(pathStart + 1, pathEnd - pathStart - 1), std::stoul(bytes)};
}

class Bench {
  public:
    explicit Bench(Options options) : o_(std::move(options)) {}

    int run() {
        prepareMissions();
        std::printf("missionfix benchmark: %s\n", o_.program.c_str());
        std::printf("work folder: %s\n\n", o_.work.c_str());
        compareWithCopy();
        if (!o_.against.empty()) {
            compareWithOtherBuild();
        }
        countSystemCalls();
        measureMemory();
        measureScaling();
        std::printf("\n%s\n", failures_ == 0 ? "all expectations hold"
                                             : "SOME EXPECTATIONS FAILED (see above)");
        return failures_ == 0 ? 0 : 1;
    }

  private:
    struct Mission {
        fs::path path;
        std::size_t textBytes = 0;
    };

    void prepareMissions() {
        fs::create_directories(o_.work);
        typical_ = writeMission("typical.dat", MissionParts{});
        for (const std::size_t mib : {1, 8, 64}) {
            MissionParts parts;
            parts.textBody = turnText(mib * kMiB);
            scaled_.push_back(writeMission("text-" + std::to_string(mib) + "mib.dat", parts));
        }
    }

    Mission writeMission(const std::string& name, const MissionParts& parts) {
        const fs::path path = o_.work / name;
        writeWhole(path, buildMission(parts));
        return {path, parts.textBody.size()};
    }

    // The program's command on a mission, behind an optional prefix (a tracer, a meter).
    std::vector<std::string> programCommand(const Mission& mission,
                                            std::vector<std::string> prefix = {},
                                            const std::string& program = {}) const {
        prefix.push_back(program.empty() ? o_.program : program);
        prefix.push_back(mission.path.string());
        return prefix;
    }

    // One run of the program, its outputs removed first so that it creates them as new files.
    double runProgram(const Mission& mission, const std::vector<std::string>& prefix = {},
                      const std::string& program = {}) {
        removeOutputs(mission);
        const fs::path console = o_.work / "console.txt";
        const double seconds = runCommand(programCommand(mission, prefix, program), console);
        if (readWhole(console) != "OK!\r\n") {
            throw std::runtime_error("the program did not say OK! on " + mission.path.string() +
                                     "; its output is in " + console.string());
        }
        return seconds;
    }

    // cp of the same mission to one new file: reading the input once and writing it once is
    // the least any program that writes a copy of it has to do.
    double runCopy(const Mission& mission) {
        const fs::path target = o_.work / "cp-target.dat";
        fs::remove(target);
        return runCommand({"cp", mission.path.string(), target.string()}, o_.work / "cp.txt");
    }

    // dd in blocks of 64 KiB to a new file: the mission read once and written once in pieces
    // about as large as the program's.
    double runBlockCopy(const Mission& mission) {
        const fs::path target = o_.work / "dd-target.dat";
        fs::remove(target);
        return runCommand({"dd", "if=" + mission.path.string(), "of=" + target.string(), "bs=64K"},
                          o_.work / "dd.txt");
    }

    static void removeOutputs(const Mission& mission) {
        fs::remove(mission.path.string() + "._at");
        fs::remove(mission.path.string() + ".bmp");
    }

    void compareWithCopy() {
        for (int i = 0; i < 3; ++i) { // warm the page cache and the program's pages
            runProgram(typical_);
            runCopy(typical_);
        }
        std::vector<double> program, copy, ratio;
        for (int i = 0; i < o_.pairs; ++i) {
            double p = 0, c = 0;
            if (i % 2 == 0) {
                p = runProgram(typical_);
                c = runCopy(typical_);
            } else {
                c = runCopy(typical_);
                p = runProgram(typical_);
            }
            program.push_back(p);
            copy.push_back(c);
            ratio.push_back(p / c);
        }
        std::printf("== time on a typical editor-form mission (%ju bytes), %d alternating pairs\n",
                    static_cast<std::uintmax_t>(fs::file_size(typical_.path)), o_.pairs);
        std::printf("  missionfix        median %7.2f ms\n", 1000 * median(program));
        std::printf("  cp to a new file  median %7.2f ms\n", 1000 * median(copy));
        std::printf("  missionfix / cp, median of the pairs: %.2f\n", median(ratio));
        std::printf("  (cp reads the mission and writes it once; missionfix reads it, writes the\n"
                    "   repaired copy, reads the land back and writes the %zu-byte picture)\n\n",
                    kPictureSize);
    }

    void compareWithOtherBuild() {
        for (int i = 0; i < 3; ++i) {
            runProgram(typical_, {}, o_.against);
        }
        std::vector<double> program, other, ratio;
        for (int i = 0; i < o_.pairs; ++i) {
            double p = 0, a = 0;
            if (i % 2 == 0) {
                p = runProgram(typical_);
                a = runProgram(typical_, {}, o_.against);
            } else {
                a = runProgram(typical_, {}, o_.against);
                p = runProgram(typical_);
            }
            program.push_back(p);
            other.push_back(a);
            ratio.push_back(p / a);
        }
        std::printf("== the same mission against %s, %d alternating pairs\n", o_.against.c_str(),
                    o_.pairs);
        std::printf("  missionfix        median %7.2f ms\n", 1000 * median(program));
        std::printf("  the other build   median %7.2f ms\n", 1000 * median(other));
        std::printf("  missionfix / the other build, median of the pairs: %.2f\n\n", median(ratio));
    }

    struct CallSizes {
        std::map<std::size_t, int> count; // bytes moved -> calls
        int calls() const {
            int n = 0;
            for (const auto& entry : count) {
                n += entry.second;
            }
            return n;
        }
        std::size_t largest() const { return count.empty() ? 0 : count.rbegin()->first; }
        std::size_t bytes() const {
            std::size_t n = 0;
            for (const auto& [size, calls] : count) {
                n += size * static_cast<std::size_t>(calls);
            }
            return n;
        }
        std::string text() const {
            std::string out;
            for (auto it = count.rbegin(); it != count.rend(); ++it) {
                out += (out.empty() ? "" : ", ") + std::to_string(it->second) + " x " +
                       std::to_string(it->first);
            }
            return out;
        }
    };

    void countSystemCalls() {
        const fs::path summary = o_.work / "strace-summary.txt";
        runProgram(typical_, {"strace", "-c", "-f", "-o", summary.string()});
        std::printf("== system calls of one run on the typical mission (strace -c -f)\n");
        std::istringstream table(readWhole(summary));
        for (std::string line; std::getline(table, line);) {
            std::printf("  %s\n", line.c_str());
        }

        // Every read and write, with the file it went to (-y) and the bytes it moved.
        const fs::path trace = o_.work / "strace-io.txt";
        runProgram(typical_, {"strace", "-f", "-y", "-e", "trace=read,write,pread64,pwrite64", "-o",
                              trace.string()});
        const std::string name = typical_.path.filename().string();
        std::map<std::string, CallSizes> byFile; // "read typical.dat" -> sizes
        std::istringstream lines(readWhole(trace));
        for (std::string line; std::getline(lines, line);) {
            const std::optional<TracedCall> call = parseTracedCall(line);
            if (!call || call->file.parent_path() != o_.work ||
                !call->file.filename().string().starts_with(name)) {
                continue; // the loader reading libraries, the console
            }
            byFile[call->name + " " + call->file.filename().string()].count[call->bytes]++;
        }
        std::printf("\n  reads and writes on the mission and its outputs (calls x bytes):\n");
        int calls = 0;
        std::size_t bytes = 0;
        for (const auto& [what, sizes] : byFile) {
            std::printf("  %-22s %3d calls: %s\n", what.c_str(), sizes.calls(),
                        sizes.text().c_str());
            calls += sizes.calls();
            bytes += sizes.bytes();
        }

        const CallSizes& inputReads = byFile["read " + name];
        const CallSizes& copyWrites = byFile["write " + name + "._at"];
        const CallSizes& copyReads = byFile["read " + name + "._at"];
        const CallSizes& pictureWrites = byFile["write " + name + ".bmp"];
        const std::size_t rowBlocks = (kPicturePixels + kCopyPiece - 1) / kCopyPiece;
        expect(inputReads.largest() == kCopyPiece && copyWrites.largest() == kCopyPiece &&
                   copyReads.largest() == kCopyPiece,
               "the streamed copies move pieces of 61440 bytes");
        expect(pictureWrites.calls() == static_cast<int>(1 + rowBlocks) &&
                   pictureWrites.bytes() == kPictureSize,
               "the picture goes out buffered: header and palette in one write, then " +
                   std::to_string(rowBlocks) + " blocks of rows");
        const std::size_t perCall = calls == 0 ? 0 : bytes / static_cast<std::size_t>(calls);
        expect(perCall >= 4096, "no per-byte I/O: " + std::to_string(calls) + " calls move " +
                                    std::to_string(bytes) + " bytes, " + std::to_string(perCall) +
                                    " per call");
        std::printf("\n");
    }

    // Peak resident memory from /usr/bin/time, whose own small process is what the program is
    // started from (a child forked from this larger process would inherit our peak).
    long peakKiB(const Mission& mission) {
        const fs::path report = o_.work / "time.txt";
        runProgram(mission, {"/usr/bin/time", "-f", "%M", "-o", report.string()});
        return std::stol(readWhole(report));
    }

    void measureMemory() {
        std::printf("== peak resident memory (/usr/bin/time, largest of 3 runs)\n");
        std::vector<const Mission*> missions = {&typical_};
        for (const Mission& mission : scaled_) {
            missions.push_back(&mission);
        }
        for (const Mission* mission : missions) {
            long peak = 0;
            for (int i = 0; i < 3; ++i) {
                peak = std::max(peak, peakKiB(*mission));
            }
            std::printf("  text chunk %8zu bytes: peak %5.2f MiB\n", mission->textBytes,
                        peak / 1024.0);
            expect(static_cast<std::size_t>(peak) * 1024 <= kPeakMemoryLimit,
                   "peak memory within 5 MiB (" + mission->path.filename().string() + ")");
        }
        std::printf("\n");
    }

    void measureScaling() {
        std::printf("== large text chunks (\"Turn=100\" every 100 bytes) against dd bs=64K of "
                    "the same file,\n   %d alternating pairs per size\n",
                    o_.runs);
        for (const Mission& mission : scaled_) {
            runProgram(mission); // warm-up
            runBlockCopy(mission);
        }
        const std::size_t sizes = scaled_.size();
        std::vector<std::vector<double>> program(sizes), blockCopy(sizes), ratio(sizes);
        for (int i = 0; i < o_.runs; ++i) {
            for (std::size_t k = 0; k < sizes; ++k) {
                double p = 0, d = 0;
                if ((i + static_cast<int>(k)) % 2 == 0) {
                    p = runProgram(scaled_[k]);
                    d = runBlockCopy(scaled_[k]);
                } else {
                    d = runBlockCopy(scaled_[k]);
                    p = runProgram(scaled_[k]);
                }
                program[k].push_back(p);
                blockCopy[k].push_back(d);
                ratio[k].push_back(p / d);
            }
        }
        std::vector<double> seconds;
        std::printf("  %8s %11s %10s %11s %22s\n", "text", "missionfix", "per MiB", "dd bs=64K",
                    "missionfix / dd, pairs");
        for (std::size_t k = 0; k < sizes; ++k) {
            const double mib = static_cast<double>(scaled_[k].textBytes) / kMiB;
            const double p = median(program[k]);
            seconds.push_back(p);
            std::printf("  %4.0f MiB %8.1f ms %7.2f ms %8.1f ms %22.2f\n", mib, 1000 * p,
                        1000 * p / mib, 1000 * median(blockCopy[k]), median(ratio[k]));
        }
        // The land and the picture cost the same at every size; what each MiB of text adds
        // shows whether the work grows linearly.
        const auto slope = [&](std::size_t a, std::size_t b) {
            return (seconds[b] - seconds[a]) /
                   (static_cast<double>(scaled_[b].textBytes - scaled_[a].textBytes) / kMiB);
        };
        const double low = slope(0, 1);
        const double high = slope(1, 2);
        std::printf("  time each MiB of text adds: 1 -> 8 MiB %.2f ms, 8 -> 64 MiB %.2f ms "
                    "(ratio %.2f; 1.00 is exactly linear)\n",
                    1000 * low, 1000 * high, high / low);
        std::printf("  [goal %s] 64 MiB text chunk within %.1f x dd bs=64K (median of the pairs "
                    "%.2f)\n",
                    median(ratio.back()) <= kLargeMissionLimitAgainstDd ? "met" : "missed",
                    kLargeMissionLimitAgainstDd, median(ratio.back()));
    }

    void expect(bool holds, const std::string& what) {
        std::printf("  [%s] %s\n", holds ? "ok" : "FAILED", what.c_str());
        if (!holds) {
            ++failures_;
        }
    }

    Options o_;
    Mission typical_;
    std::vector<Mission> scaled_;
    int failures_ = 0;
};

int usage() {
    std::fprintf(stderr, "usage: missionfix-bench PROGRAM [--pairs N] [--runs N] [--work FOLDER] "
                         "[--against OTHER]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--pairs" && hasValue) {
            options.pairs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--runs" && hasValue) {
            options.runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--against" && hasValue) {
            options.against = fs::absolute(argv[++i]).string();
        } else if (arg == "--work" && hasValue) {
            options.work = argv[++i];
        } else if (options.program.empty() && !arg.starts_with("--")) {
            options.program = fs::absolute(arg).string();
        } else {
            return usage();
        }
    }
    if (options.program.empty()) {
        return usage();
    }
    if (options.work.empty()) {
        options.work = fs::temp_directory_path() / "missionfix-bench";
    }
    options.work = fs::absolute(options.work);
    try {
        return Bench(options).run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "missionfix-bench: %s\n", error.what());
        return 1;
    }
}
