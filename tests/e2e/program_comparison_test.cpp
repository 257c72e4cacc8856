// The program under test against the program built for this machine, mission by mission:
// everything a run leaves must be the same (the console bytes on standard output and standard
// error, the exit status, the mission unchanged, the repaired copy and the picture, and no
// other file). The missions are the fuzzing seeds, what the fuzzer kept in fuzz/corpus-run/,
// and missions that make-mission makes at random from a number: most well-formed in every
// shape the layout allows, some broken as files on disk get broken.
//
// The random numbers start at COMPARE_SEED, else at a number taken from the clock and printed,
// so that a run can be repeated. A difference keeps the mission and both runs' files in
// compare-differences/ of the folder the tests run in, and names it. Under `make test` the
// program under test is the one built for this machine, which would be compared with itself:
// the tests are skipped there, and run for the Windows program under wine and the i686 one.
#include "gtest/gtest.h"

#include "tests/support/expected_outputs.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"
#include "tools/random_mission.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace missionfix::testing;
namespace fs = std::filesystem;

namespace {

// Missions are compared in batches, tests of their own, so that CTest runs them side by side.
constexpr int kBatches = 4;
constexpr std::uint64_t kRandomPerBatch = 50;

struct Mission {
    std::string name;
    std::string bytes;
};

// What one program left after a run on one mission, in a folder of its own.
struct Outcome {
    RunResult console;
    std::map<std::string, std::string> files; // every file in the folder, the mission included
};

constexpr const char* kMissionName = "m.dat";

Outcome runOn(const Mission& mission, RunOptions::Program program, const fs::path& folder) {
    fs::create_directories(folder);
    writeFile(folder / kMissionName, mission.bytes);
    RunOptions options;
    options.program = program;
    options.workingDirectory = folder;
    Outcome outcome{runProgram({kMissionName}, options), {}};
    for (const auto& entry : fs::directory_iterator(folder)) {
        outcome.files[entry.path().filename().string()] = readFile(entry.path());
    }
    return outcome;
}

// The first difference between the two outcomes, or nothing.
std::optional<std::string> differenceOf(const Mission& mission, const Outcome& tested,
                                        const Outcome& native) {
    if (tested.files.at(kMissionName) != mission.bytes) {
        return "the program under test changed the mission";
    }
    if (tested.console.exitStatus != native.console.exitStatus ||
        tested.console.signal != native.console.signal) {
        return "exit status " + std::to_string(tested.console.exitStatus) + " against " +
               std::to_string(native.console.exitStatus);
    }
    if (tested.console.out != native.console.out) {
        return "standard output " + ::testing::PrintToString(tested.console.out) + " against " +
               ::testing::PrintToString(native.console.out);
    }
    if (tested.console.err != native.console.err) {
        return "standard error " + ::testing::PrintToString(tested.console.err) + " against " +
               ::testing::PrintToString(native.console.err);
    }
    for (const auto& [name, bytes] : native.files) {
        const auto theirs = tested.files.find(name);
        if (theirs == tested.files.end()) {
            return "only the program built for this machine wrote " + name;
        }
        if (const auto same = sameBytes(name.c_str(), "the native file", theirs->second, bytes);
            !same) {
            return same.message();
        }
    }
    for (const auto& [name, bytes] : tested.files) {
        if (!native.files.contains(name)) {
            return "only the program under test wrote " + name;
        }
    }
    return std::nullopt;
}

// Keeps the mission and both runs for a look, in compare-differences/NAME.
fs::path keep(const Mission& mission, const fs::path& tested, const fs::path& native) {
    const fs::path kept = fs::current_path() / "compare-differences" / mission.name;
    fs::remove_all(kept);
    fs::create_directories(kept);
    writeFile(kept / mission.name, mission.bytes);
    fs::copy(tested, kept / "under-test", fs::copy_options::recursive);
    fs::copy(native, kept / "native", fs::copy_options::recursive);
    return kept;
}

void compareOn(const std::vector<Mission>& missions) {
    for (const Mission& mission : missions) {
        TempDir work;
        const Outcome tested = runOn(mission, RunOptions::Program::underTest, work / "under-test");
        const Outcome native = runOn(mission, RunOptions::Program::native, work / "native");
        if (const std::optional<std::string> difference = differenceOf(mission, tested, native)) {
            ADD_FAILURE() << mission.name << ": " << *difference << " (kept in "
                          << keep(mission, work / "under-test", work / "native").string() << ")";
        }
    }
    std::cout << "compared " << missions.size() << " missions: " << programUnderTestFile().string()
              << " against the program built for this machine\n";
}

// The missions of the folder, those of this batch: every kBatches-th in name order.
std::vector<Mission> missionsIn(const fs::path& folder, int batch) {
    std::set<fs::path> files;
    if (fs::is_directory(folder)) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                files.insert(entry.path());
            }
        }
    }
    std::vector<Mission> missions;
    int index = 0;
    for (const fs::path& file : files) {
        if (index++ % kBatches == batch) {
            missions.push_back({file.filename().string(), readFile(file)});
        }
    }
    return missions;
}

std::uint64_t firstRandomNumber() {
    if (const char* given = std::getenv("COMPARE_SEED"); given != nullptr && *given != '\0') {
        return std::strtoull(given, nullptr, 10);
    }
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
               std::chrono::duration_cast<std::chrono::seconds>(now).count()) %
           1000000 * 1000;
}

class ProgramAgainstProgram : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        if (testingNativeProgram()) {
            GTEST_SKIP() << "the program under test is the one built for this machine: it would "
                            "be compared with itself";
        }
    }
};

TEST_P(ProgramAgainstProgram, OnMissionsMadeAtRandom) {
    const std::uint64_t first =
        firstRandomNumber() + kRandomPerBatch * static_cast<unsigned>(GetParam());
    std::cout << "missions from make-mission --random " << first << " to "
              << first + kRandomPerBatch - 1
              << " (COMPARE_SEED=" << first - kRandomPerBatch * static_cast<unsigned>(GetParam())
              << " repeats the run)\n";
    std::vector<Mission> missions;
    for (std::uint64_t number = first; number < first + kRandomPerBatch; ++number) {
        missions.push_back(
            {"random-" + std::to_string(number), missionfix::samples::randomMission(number)});
    }
    compareOn(missions);
}

TEST_P(ProgramAgainstProgram, OnTheFuzzingSeeds) {
    TempDir seeds;
    const std::string command = "bash '" MISSIONFIX_SOURCE_DIR "/fuzz/make-seeds.sh' '" +
                                nativeToolFile("make-mission").string() + "' '" +
                                seeds.path().string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    compareOn(missionsIn(seeds.path(), GetParam()));
}

TEST_P(ProgramAgainstProgram, OnWhatTheFuzzerKept) {
    const fs::path corpus = fs::path(MISSIONFIX_SOURCE_DIR) / "fuzz" / "corpus-run";
    const std::vector<Mission> missions = missionsIn(corpus, GetParam());
    if (missions.empty()) {
        GTEST_SKIP() << corpus.string() << " holds no mission of this batch: make fuzz fills it";
    }
    compareOn(missions);
}

INSTANTIATE_TEST_SUITE_P(Batch, ProgramAgainstProgram, ::testing::Range(0, kBatches));

} // namespace
