// The report of an error that escaped the dialogue.
#include "gtest/gtest.h"

#include "app/dialogue.h"

namespace {

TEST(UnhandledErrorReport, NamesKindModuleAddressAndEndsMessageWithFullStop) {
    EXPECT_EQ(missionfix::unhandledErrorReport("EInOutError", "missionfix.exe", 0x1A2B,
                                               "Invalid numeric input"),
              "Exception EInOutError in module missionfix.exe at 00001A2B.\r\n"
              "Invalid numeric input.\r\n\r\n");
}

TEST(UnhandledErrorReport, KeepsAnExistingFullStop) {
    EXPECT_EQ(missionfix::unhandledErrorReport("EInOutError", "m", 0, "Done."),
              "Exception EInOutError in module m at 00000000.\r\nDone.\r\n\r\n");
}

} // namespace
