#pragma once

#include <juce_core/juce_core.h>

/** The texts of the editor's value labels, one decimal place as a stream writes it (so -0.04 reads
    -0.0) or whole hertz rounded half to even. */
namespace quendle::editor
{
/** "DRIVE 5.0" */
juce::String driveLabelText (double drive);
/** "+0.0", "+12.0", "-3.5": a plus sign from 0 up, the number's own minus sign below. */
juce::String trimLabelText (float trimDb);
/** "80 Hz" */
juce::String hpfLabelText (double hz);
} // namespace quendle::editor
