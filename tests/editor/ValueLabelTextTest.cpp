/*
 * Checks the editor's label formatters against tables of value and expected text, reporting the
 * input with any mismatch: drive as the word DRIVE and one decimal, trim with its own sign, and
 * high-pass as whole hertz.
 */
#include "editor/ValueLabelText.h"

#include <gtest/gtest.h>

using namespace quendle::editor;

TEST (ValueLabelText, DriveReadsOneDecimalAfterTheWordDrive)
{
    const std::pair<double, const char*> cases[] = {
        { 5.0, "DRIVE 5.0" }, { 10.0, "DRIVE 10.0" }, { 0.0, "DRIVE 0.0" }, { 2.25, "DRIVE 2.2" },
        { 7.96, "DRIVE 8.0" }, { 3.14159, "DRIVE 3.1" },
    };
    for (const auto& [drive, text] : cases)
        EXPECT_EQ (driveLabelText (drive), text) << drive;
}

// The cases pin the sign apart from the rounding: -0.04 rounds to zero yet reads "-0.0", while
// -0.0 itself reads "+0.0".
TEST (ValueLabelText, TrimGetsAPlusFromZeroUpAndItsOwnMinusBelow)
{
    const std::pair<float, const char*> cases[] = {
        { 0.0f, "+0.0" },   { 12.0f, "+12.0" },  { -12.0f, "-12.0" }, { -24.0f, "-24.0" }, { -4.0f, "-4.0" },
        { -3.5f, "-3.5" },  { -0.04f, "-0.0" },  { 0.04f, "+0.0" },   { -0.0f, "+0.0" },   { 0.96f, "+1.0" },
    };
    for (const auto& [trim, text] : cases)
        EXPECT_EQ (trimLabelText (trim), text) << trim;
}

// 80.5 and 81.5 both sit halfway, and they go to the even neighbour, 80 and 82, rather than always
// up.
TEST (ValueLabelText, HighPassReadsWholeHertzRoundedHalfToEven)
{
    const std::pair<double, const char*> cases[] = {
        { 80.0, "80 Hz" }, { 80.5, "80 Hz" }, { 81.5, "82 Hz" }, { 20.0, "20 Hz" }, { 250.0, "250 Hz" },
        { 80.49, "80 Hz" }, { 80.51, "81 Hz" },
    };
    for (const auto& [hz, text] : cases)
        EXPECT_EQ (hpfLabelText (hz), text) << hz;
}
