/*
 * Tests debug printing and the fatal module message, both governed by the global diagnosticFlags,
 * whose bit zero turns output on. TearDown puts back the value 7 because several tests clear that
 * bit. Death tests run in threadsafe style, so each child starts the test binary afresh.
 */
#include "plinth/core/diagnostics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "plinth/platform/platform.h"

namespace plinth {
namespace {

class DiagnosticsTest : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    void TearDown() override { diagnosticFlags = 7; }
};

TEST_F(DiagnosticsTest, DebugPrintWritesToStandardError) {
    EXPECT_EQ(7u, diagnosticFlags);
    EXPECT_EQ(1, stderrAvailable());
    testing::internal::CaptureStderr();
    // debugPrint returns the number of characters written: "value=42" is 8.
    EXPECT_EQ(8, debugPrint("%s=%d", "value", 42));
    EXPECT_EQ("value=42", testing::internal::GetCapturedStderr());
}

TEST_F(DiagnosticsTest, DebugPrintIsSilentWithBitZeroCleared) {
    // 6 is 7 with bit zero cleared; the other bits are left as they were.
    diagnosticFlags = 6;
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, debugPrint("%s", "hidden"));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

TEST_F(DiagnosticsTest, NoStandardErrorMeansNoPrinting) {
    // A fresh process, so that standard error is first asked for after closing it.
    EXPECT_EXIT(
        {
            platform::closeStandardError();
            bool silent = stderrAvailable() == 0 && debugPrint("x") == 0;
            std::exit(silent ? 3 : 4);
        },
        testing::ExitedWithCode(3), "");
}

TEST_F(DiagnosticsTest, ModuleFatalPrintsAndAborts) {
    EXPECT_DEATH(moduleFatal("HASH"), "^Cannot initialize HASH module, exiting\\.\\.\\.\n$");
    // The name is printed as text, not read as a format.
    EXPECT_DEATH(moduleFatal("%s%n"), "^Cannot initialize %s%n module, exiting\\.\\.\\.\n$");
}

TEST_F(DiagnosticsTest, ModuleFatalCutsTheMessageTo127Bytes) {
    std::string name(200, 'N');
    // "Cannot initialize " is 18 bytes, so the cut keeps 109 N's, and neither " module" nor the
    // newline is printed.
    std::string expected = ("Cannot initialize " + name).substr(0, 127);
    EXPECT_DEATH(moduleFatal(name.c_str()), "^" + expected + "$");
}

TEST_F(DiagnosticsTest, ModuleFatalAbortsSilentlyWithBitZeroCleared) {
    // With bit zero cleared, moduleFatal still aborts but writes nothing.
    EXPECT_EXIT(
        {
            diagnosticFlags = 6;
            moduleFatal("THREAD");
        },
        testing::KilledBySignal(SIGABRT), "^$");
}

}  // namespace
}  // namespace plinth
