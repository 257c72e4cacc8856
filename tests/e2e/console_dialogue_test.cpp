// The console dialogue: argument count, the usage lines, the closing wait, and errors of the
// console itself (a reply that is not a number, output that cannot be written).
#include "gtest/gtest.h"

#include "tests/e2e/e2e_support.h"
#include "tests/support/closing_wait_answers.h"
#include "tests/support/named_rows.h"

#include <regex>

using namespace missionfix::testing;
using missionfix::samples::buildMission;
using missionfix::samples::MissionParts;

namespace {

// "Exception <kind> in module <program> at <8 hex digits>." then the message and a full stop.
void expectUnhandledReport(const std::string& err, const std::string& kind,
                           const std::string& message) {
    // The kind, module name and message are put in as pattern text, so a character special to a
    // regex acts as one there. Lines end in CR LF, and an empty line closes the report.
    const std::regex report("Exception " + kind + " in module " + programModuleName() +
                            " at [0-9A-F]{8}\\.\r\n" + message + "\\.\r\n\r\n");
    // The whole of standard error must match, so one extra line before or after the report fails.
    // PrintToString shows the CR and LF as escapes.
    EXPECT_TRUE(std::regex_match(err, report)) << ::testing::PrintToString(err);
}

// How the closing wait ends: quietly with status 0 on an accepted reply, else with the report.
void expectWaitEnded(const RunResult& result, bool accepted) {
    // An accepted reply gives status 0 even after a failed run: the status tells how the wait
    // ended, not whether the mission was repaired.
    if (accepted) {
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exitStatus, 0);
    } else {
        expectUnhandledReport(result.err, "EInOutError", "Invalid numeric input");
        EXPECT_EQ(result.exitStatus, 1);
    }
}

class ConsoleDialogue : public MissionRun {
  protected:
    RunResult runWith(const std::vector<std::string>& arguments, const RunOptions& extra = {}) {
        // The caller's options are copied and only the working directory is replaced, so bare
        // names such as "hill.dat" are found in the fixture's folder. A working directory set in
        // `extra` has no effect.
        RunOptions options = extra;
        options.workingDirectory = dir.path();
        return runProgram(arguments, options);
    }
    // Returns the bytes it wrote, so that a test can compare the file with them after the run.
    std::string writeSampleMission() {
        const std::string mission = buildMission(MissionParts{});
        writeMission("hill.dat", mission);
        return mission;
    }
    // Counts every entry, subfolders included, so whatever the program left behind raises the
    // number.
    std::size_t filesInFolder() {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()));
    }
};

struct ArgumentCase : NamedRow {
    std::vector<std::string> arguments;
};

class WrongArgumentCount : public ConsoleDialogue,
                           public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(WrongArgumentCount, ShowsUsageAndTouchesNoFile) {
    const std::string mission = writeSampleMission();
    const RunResult result = runWith(GetParam().arguments);
    EXPECT_EQ(result.out, kUsageOutput);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
    // Still the mission alone: no copy and no picture were made beside it.
    EXPECT_EQ(filesInFolder(), 1u);
    EXPECT_SAME_BYTES(file("hill.dat"), mission);
}

// Empty arguments do not count, so {""} is the same as none. A valid mission given twice is still
// refused for its count, before any file is made.
INSTANTIATE_TEST_SUITE_P(
    Table, WrongArgumentCount,
    ::testing::Values(ArgumentCase{"None", {}}, ArgumentCase{"OnlyAnEmptyOne", {""}},
                      ArgumentCase{"TwoEvenIfTheFirstIsAMission", {"hill.dat", "hill.dat"}},
                      ArgumentCase{"Three", {"hill.dat", "b", "c"}}),
    ByName());

TEST_F(ConsoleDialogue, EmptyArgumentCountsAsNothing) {
    writeSampleMission();
    // Three arguments, two of them empty, leave one: the program must take "hill.dat" from the
    // middle, not from the first place.
    const RunResult result = runWith({"", "hill.dat", ""});
    EXPECT_EQ(result.out, kOkOutput);
    EXPECT_TRUE(exists("hill.dat._at"));
}

TEST_F(ConsoleDialogue, SuccessfulRunDoesNotWait) {
    // A reply that is not a number would end a waiting program with status 1.
    writeSampleMission();
    RunOptions options;
    options.standardInput = "not a number\n";
    const RunResult result = runWith({"hill.dat"}, options);
    EXPECT_EQ(result.out, kOkOutput);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
}

// The two ways to the closing wait: the usage lines, and a mission that cannot be opened.
enum class Path { usage, failure };

class ClosingWait : public ConsoleDialogue,
                    public ::testing::WithParamInterface<std::tuple<Path, WaitAnswer>> {};

TEST_P(ClosingWait, EndsOnANumberOrTheEndOfInput) {
    const auto& [path, c] = GetParam();
    RunOptions options;
    options.standardInput = c.typed;
    // No arguments lead to the usage lines. One name that is not in the folder passes the count
    // and fails at the open.
    const RunResult result =
        path == Path::usage ? runWith({}, options) : runWith({"missing.dat"}, options);
    const std::string lines =
        path == Path::usage ? std::string(kUsageOutput)
                            : failureOutput("Cannot open file \"" + shownPath(dir, "missing.dat") +
                                            "\". " + shownSystemText(ENOENT));
    EXPECT_EQ(result.out, lines) << "the lines come before the wait, whatever the reply";
    // Whether a reply is accepted comes from the shared table, so the same answer must end the
    // wait alike on both paths.
    expectWaitEnded(result, c.accepted);
}

INSTANTIATE_TEST_SUITE_P(Replies, ClosingWait,
                         ::testing::Combine(::testing::Values(Path::usage, Path::failure),
                                            ::testing::ValuesIn(closingWaitAnswers())),
                         [](const auto& info) {
                             // Each answer runs once on each path, so the prefix is what keeps the
                             // two test names distinct; gtest refuses duplicates.
                             return std::string(std::get<0>(info.param) == Path::usage
                                                    ? "Usage"
                                                    : "Failure") +
                                    std::get<1>(info.param).name;
                         });

// An answer far longer than any number is still read to its end, but judged by its value in
// a few bytes: within an address space smaller than the answer, the wait ends as it does for
// a short one.
struct LongAnswerCase : NamedRow {
    // A function and not the text itself, so that an answer of 100 million characters is built
    // only when its test runs, not for every row as the tests are registered.
    std::string (*answer)();
    bool accepted;
};

class LongAnswer : public ConsoleDialogue, public ::testing::WithParamInterface<LongAnswerCase> {};

constexpr std::size_t kLongAnswerSize = 100'000'000;

TEST_P(LongAnswer, EndsTheWaitInBoundedMemory) {
    // Asked before the answer is built, so a system that cannot limit the address space skips
    // without making the large text.
    if (const std::optional<std::string> why = whyNoAddressSpaceLimit()) {
        GTEST_SKIP() << *why;
    }
    RunOptions options;
    options.standardInput = GetParam().answer();
    // The limit is for the program run. With no arguments it goes straight to the usage lines and
    // the wait, so reading the answer is the main work left to do.
    options.addressSpaceLimit = kSmallAddressSpace;
    const RunResult result = runWith({}, options);
    EXPECT_EQ(result.out, kUsageOutput);
    expectWaitEnded(result, GetParam().accepted);
}

// What decides is the value, not the length. A hundred million sevens overflow and are refused,
// while as many zeros and then 5 are worth 5. The last row is worth -2147483648, the least 32-bit
// signed number, so its digits are accepted only together with the minus sign; it has no line end,
// so the end of input closes it.
INSTANTIATE_TEST_SUITE_P(
    Table, LongAnswer,
    ::testing::Values(
        LongAnswerCase{"Digits", [] { return std::string(kLongAnswerSize, '7') + "\n"; }, false},
        LongAnswerCase{"Letters", [] { return std::string(kLongAnswerSize, 'a') + "\n"; }, false},
        LongAnswerCase{"LeadingZeros", [] { return std::string(kLongAnswerSize, '0') + "5\n"; },
                       true},
        LongAnswerCase{"LeadingZerosUpToTheLargest",
                       [] { return "-" + std::string(kLongAnswerSize, '0') + "2147483648"; },
                       true}),
    ByName());

struct WriteFailureCase : NamedRow {
    std::vector<std::string> arguments;
    RunOptions::Output output;
    // The errno value whose system text the report must carry as its message.
    int systemError;
};

class ConsoleWriteFailure : public ConsoleDialogue,
                            public ::testing::WithParamInterface<WriteFailureCase> {};

TEST_P(ConsoleWriteFailure, IsReportedWithStatusOneAndLeavesTheMissionAlone) {
    const std::string mission = writeSampleMission();
    RunOptions options;
    options.standardOutput = GetParam().output;
    // A reply the wait would accept, ending with status 0. Status 1 can then come only from the
    // failed write, not from a bad reply.
    options.standardInput = "5\n";
    const RunResult result = runWith(GetParam().arguments, options);
    expectUnhandledReport(result.err, "EInOutError", shownSystemText(GetParam().systemError));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_SAME_BYTES(file("hill.dat"), mission);
}

// The rows cover the three moments of writing: after a success, on usage and on a failed open. The
// broken pipe must come back as EPIPE, so the program has to outlive SIGPIPE, whose default action
// would end it without a report.
INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleWriteFailure,
    ::testing::Values(
        WriteFailureCase{
            "FullDeviceAfterSuccess", {"hill.dat"}, RunOptions::Output::devFull, ENOSPC},
        WriteFailureCase{"FullDeviceOnUsage", {}, RunOptions::Output::devFull, ENOSPC},
        WriteFailureCase{
            "FullDeviceOnFailure", {"missing.dat"}, RunOptions::Output::devFull, ENOSPC},
        WriteFailureCase{
            "BrokenPipeAfterSuccess", {"hill.dat"}, RunOptions::Output::brokenPipe, EPIPE},
        WriteFailureCase{"ClosedOnUsage", {}, RunOptions::Output::closed, EBADF},
        WriteFailureCase{"ClosedOnFailure", {"missing.dat"}, RunOptions::Output::closed, EBADF}),
    ByName());

TEST_F(ConsoleDialogue, ClosedOutputIsReportedAndNeverReachesAFile) {
    // With standard output closed, a file opened by the program could get its number; the
    // "OK!" line must fail instead of landing in the mission or its copies.
    const MissionParts parts;
    // The sample is built from default parts, the same as `parts`, so the copy and the picture
    // expected below belong to this mission.
    const std::string mission = writeSampleMission();
    RunOptions options;
    options.standardOutput = RunOptions::Output::closed;
    const RunResult result = runWith({"hill.dat"}, options);
    expectUnhandledReport(result.err, "EInOutError", shownSystemText(EBADF));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_SAME_BYTES(file("hill.dat"), mission);
    // The copy and the picture must be whole even though the run ends with status 1: only the
    // "OK!" line fails. Comparing all their bytes also shows that the line did not land in either
    // of them.
    EXPECT_SAME_BYTES(file("hill.dat._at"),
                      expectedRepairedCopy(parts, "hill", kSampleRepairedText));
    EXPECT_SAME_BYTES(file("hill.dat.bmp"), expectedPicture(parts.land));
}

} // namespace
