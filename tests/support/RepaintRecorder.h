#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quendle::testing
{
/** What a window's peer would do for a component on no screen: collects the areas it and its
    children ask to repaint, and paints just those areas into a picture of the window, which keeps
    every other pixel of earlier frames. */
class RepaintRecorder
{
public:
    /** Makes top visible and takes over its repaint requests until the recorder goes. */
    explicit RepaintRecorder (juce::Component& top) : component (top)
    {
        component.setVisible (true);
        auto owned = std::make_unique<Requests> (component);
        requests = owned.get();
        component.setCachedComponentImage (owned.release());
    }

    ~RepaintRecorder() { component.setCachedComponentImage (nullptr); }

    /** The areas asked for since the last call, in top's coordinates. */
    juce::RectangleList<int> takeRegion()
    {
        auto region = requests->region;
        requests->region.clear();
        return region;
    }

    /** Repaints what was asked for into screen (top's size), clearing it first as a peer clears
        its buffer; returns the region painted. */
    juce::RectangleList<int> repaintInto (juce::Image& screen)
    {
        const auto region = takeRegion();
        for (const auto& r : region)
            screen.clear (r);
        juce::Graphics g (screen);
        if (g.reduceClipRegion (region))
            component.paintEntireComponent (g, false);
        return region;
    }

private:
    // Stands in as the component's cached image only to hear of invalidations. A component painted
    // on its own through paintEntireComponent does not use it.
    struct Requests : juce::CachedComponentImage
    {
        explicit Requests (juce::Component& c) : owner (c) {}

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override
        {
            region.add (owner.getLocalBounds());
            return false;
        }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            region.add (area);
            return false;
        }
        void releaseResources() override {}

        juce::Component& owner;
        juce::RectangleList<int> region;
    };

    juce::Component& component;
    Requests* requests = nullptr;
};
} // namespace quendle::testing
