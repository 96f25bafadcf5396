#include "Pictures.h"

#include "editor/FlatCreamAlertLookAndFeel.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/EditorScenes.h"


namespace quendle::pictures
{
namespace
{
void setParam (QuendleAudioProcessor& processor, const char* id, float raw)
{
    auto* param = processor.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (raw));
}

void addWindowAtDefaults (PictureBook& book)
{
    QuendleAudioProcessor processor;
    QuendleAudioProcessorEditor editor (processor);
    QuendleEditorProbe::tickMeters (editor);
    book.add ("editor-defaults", editor, "the window at the parameter defaults, before any audio");
    book.add ("editor-defaults-2x", editor, "the same at twice the size", 2.0f);
}

void addWindowPlaying (PictureBook& book)
{
    QuendleAudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, 48000.0, 1600);
    processor.prepareToPlay (48000.0, 1600);

    // A session in progress: some drive, a character switch or two, HQ on, the MU path muted.
    setParam (processor, "QNDL_VCA_DRIVE", 6.5f);
    setParam (processor, "QNDL_FET_DRIVE", 7.8f);
    setParam (processor, "QNDL_FET_ALL", 1.0f);
    setParam (processor, "QNDL_CHNL_FAST", 1.0f);
    setParam (processor, "QNDL_MUTE_MU", 1.0f);
    setParam (processor, "QNDL_SOLO_VCA", 0.0f);
    setParam (processor, "QNDL_HQ", 1.0f);
    setParam (processor, "QNDL_IN_TRIM", 2.5f);
    setParam (processor, "QNDL_CHNL_LEVEL", -12.0f);
    setParam (processor, "QNDL_DRY_LEVEL", -3.0f);

    QuendleAudioProcessorEditor editor (processor);
    testing::playThrough (processor, editor, 2.3);
    book.add ("editor-playing", editor,
              "while audio plays through the processor: meters lit, gain reduction, clip lamps latched");
    book.add ("editor-playing-2x", editor, "the same at twice the size", 2.0f);

    processor.releaseResources();
}

/** A menu as the framework lays it out (item heights from the look-and-feel's ideal sizes), drawn by
    the look-and-feel's own painters: the framework's menu window needs a display. */
void addPopupMenu (PictureBook& book)
{
    auto& laf = getFlatCreamAlertLookAndFeel();

    struct Item
    {
        juce::String text, shortcut;
        bool header = false, separator = false, active = true, highlighted = false, ticked = false, subMenu = false;
    };
    const Item items[] = {
        { "Update available", {}, true },
        { "Download Quendle 1.1.0", {}, false, false, true, true },
        { "Remind me tomorrow", "Ctrl+R" },
        { "Skip this version", {} },
        { {}, {}, false, true },
        { "Check automatically", {}, false, false, true, false, true },
        { "Include beta releases", {}, false, false, false },
        { "Preferences", {}, false, false, true, false, false, true },
    };

    int width = 0, height = 4;
    std::vector<juce::Rectangle<int>> areas;
    for (const auto& item : items)
    {
        int w = 0, h = 0;
        laf.getIdealPopupMenuItemSize (item.text, item.separator, 0, w, h);
        if (item.header)
        {
            h += h / 2;
            w += w / 4;
        }
        width = juce::jmax (width, w);
        areas.push_back ({ 0, height, 0, h });
        height += h;
    }
    height += 4;

    book.add ("popup-menu", width, height,
              [&] (juce::Graphics& g)
              {
                  laf.drawPopupMenuBackground (g, width, height);
                  for (size_t i = 0; i < std::size (items); ++i)
                  {
                      const auto& item = items[i];
                      const auto area = areas[i].withWidth (width);
                      if (item.header)
                          laf.drawPopupMenuSectionHeader (g, area, item.text);
                      else
                          laf.drawPopupMenuItem (g, area, item.separator, item.active, item.highlighted, item.ticked,
                                                 item.subMenu, item.text, item.shortcut, nullptr, nullptr);
                  }
              },
              "popup menu in the cream look: header, highlighted, shortcut, separator, ticked, disabled, sub-menu",
              2.0f);
}

/** The notice's tooltip while an update is offered, as a user hovering the notice sees it. The tooltip
    window is a child of the editor, so the framework draws it without a display; displayTip places it
    from the pointer's position as hovering does. */
void addNoticeTooltip (PictureBook& book)
{
    QuendleAudioProcessor processor;
    QuendleAudioProcessorEditor editor (processor);
    QuendleEditorProbe::tickMeters (editor);

    auto& service = processor.getUpdateService();
    {
        const std::lock_guard<std::mutex> lock (service.stateMutex);
        service.snapshot.update = kvl::updates::Release { 7, "1.1.0", "stable", 110000, { "x86_64" }, { "VST3" } };
    }
    auto* notice = QuendleEditorProbe::updateNotice (editor);
    notice->refresh (false);
    notice->setState (juce::Button::buttonOver);

    const auto pointer = notice->getBounds().getCentre();
    QuendleEditorProbe::tooltipWindow (editor)->displayTip (editor.localPointToGlobal (pointer), notice->getTooltip());

    // The whole window is painted, as its peer would, and the header's right part kept.
    const juce::Rectangle<int> header (140, 0, 480, 64);
    book.add ("editor-notice-tooltip", testing::renderComponent (editor, 2.0f).getClippedImage (header * 2),
              "the update notice's tooltip while an update is offered, under the pointer on the notice");
}
} // namespace

void addEditorPictures (PictureBook& book)
{
    addWindowAtDefaults (book);
    addWindowPlaying (book);
    addPopupMenu (book);
    addNoticeTooltip (book);
    // An alert window opens as a window of its own, so its picture comes from the window test, which
    // runs with a display: tests/output/alert-window.png in the build folder.
}
} // namespace quendle::pictures
