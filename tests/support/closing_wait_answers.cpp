// The closing wait's answers (see closing_wait_answers.h).
#include "tests/support/closing_wait_answers.h"

namespace missionfix::testing {

std::vector<WaitAnswer> closingWaitAnswers() {
    return {
        // Blanks and line ends before a word keep the wait going; the end of the input, or
        // the old end-of-file character, ends it as a number does.
        {"EndOfInput", "", false, true},
        {"EnterAloneKeepsWaiting", "\r\n\n \t", false, true},
        {"EmptyLinesThenEndOfInput", "\n\n\n", false, true},
        {"EmptyLinesThenNumber", "\n\r\n\n  \t5\r\n", true, true},
        {"EmptyLinesThenNegativeNumber", "\n\r\n\n  \t-12\r\n", true, true},
        {"EmptyLinesThenWord", "\n\n\nabc\n", true, false},
        {"EndOfFileCharacter", "\x1A", true, true},
        {"EndOfFileCharacterHidesAWord",
         "\n\n\x1A"
         "abc",
         true, true},
        {"EndOfFileCharacterEndsANumber",
         "12\x1A"
         "abc",
         true, true},
        // The first word is the answer: a number in the grammar's forms, or nothing at all.
        {"NumberAndEnter", "5\r\n", true, true},
        {"NumberAndLineFeed", "5\n", true, true},
        {"NumberWithoutLineEnd", "5", false, true},
        {"Negative", "-12\n", true, true},
        {"Plus", "+7\n", true, true},
        {"Largest", "2147483647\n", true, true},
        {"Smallest", "-2147483648\n", true, true},
        {"TooLarge", "2147483648\n", true, false},
        {"Dollar", "$1F\n", true, true},
        {"LowerX", "x1f\n", true, true},
        {"UpperX", "X1F\n", true, true},
        {"ZeroX", "0x7fffffff\n", true, true},
        {"HexTooLarge", "$100000000\n", true, false},
        {"OnlyDollar", "$\n", true, false},
        {"OnlySign", "-\n", true, false},
        {"Word", "abc\n", true, false},
        {"WordWithoutLineEnd", "abc", false, false},
        {"NumberThenLetters", "5x\n", true, false},
        {"Decimal", "1.5\n", true, false},
        {"OnlyTheFirstWordCounts", "5 abc", true, true},
        {"FirstWordDecides", "abc 5\n", true, false},
        {"ByteAbove0x7FIsPartOfTheWord", "5\xC3\xA9\n", true, false},
    };
}

} // namespace missionfix::testing
