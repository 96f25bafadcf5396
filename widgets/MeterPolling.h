#pragma once

namespace quilm
{
/** How often a meter reads the value it shows. Whoever publishes such a value keeps each reading
    there for longer than one period of this. */
constexpr int kMeterPollsPerSecond = 30;
} // namespace quilm
