#pragma once

#include "widgets/StereoBarMeter.h"

namespace quendle::testing
{
/** The stereo meter as the editor sets it up: continuous raised bars with soft wells, -60 to 0 dB,
    small clip lamps, captions "IN" and "OUT". Sources are left to the caller. */
inline void setUpAsEditorStereoMeter (quilm::StereoBarMeter& meter, const quilm::Theme& theme)
{
    meter.setContinuous (true);
    meter.setRaised (true);
    meter.setSoftWell (true);
    meter.setTheme (theme);
    meter.setRange (-60.0f, 0.0f);
    meter.setThresholds (-18.0f, -6.0f);
    meter.setShowClipLed (true);
    meter.setLedAreaFraction (0.22f);
    meter.setCaptions ("IN", "OUT");
}
} // namespace quendle::testing
