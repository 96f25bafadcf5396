/*
 * Parses an optional --out folder, lets each enabled widget family fill one PictureBook, and
 * writes the book; exit status 2 means bad arguments, 1 no pictures or a failed write, 0 success.
 */
#include "Pictures.h"

#include <iostream>

// Renders the widget kit's pictures with the software renderer, without a display, and writes
// them as PNG files and one contact sheet.
int main (int argc, char** argv)
{
    // Sets up the framework's GUI state that images, fonts and components need, for the whole run.
    juce::ScopedJuceInitialiser_GUI framework;

    juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile ("pictures");
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        // An --out with no value after it falls to the usage branch; a relative path resolves
        // against the working directory, and getChildFile keeps an absolute one as given.
        if (arg == "--out" && i + 1 < argc)
            out = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[++i]));
        else
        {
            std::cerr << "usage: quendle_pictures [--out <folder>]\n";
            return 2;
        }
    }

    using namespace quendle::pictures;
    PictureBook book;
#if QUENDLE_PICTURES_THEME
    addThemePictures (book);
#endif
#if QUENDLE_PICTURES_BARMETER
    addBarMeterPictures (book);
#endif
#if QUENDLE_PICTURES_FADER
    addFaderPictures (book);
#endif
#if QUENDLE_PICTURES_BUTTON
    addButtonPictures (book);
#endif
#if QUENDLE_PICTURES_KNOB
    addKnobPictures (book);
#endif
#if QUENDLE_PICTURES_EDITOR
    addEditorPictures (book);
#endif

    // Nothing to write when no family is enabled.
    if (book.size() == 0)
    {
        std::cerr << "no pictures\n";
        return 1;
    }

    const auto error = book.writeAll (out);
    if (error.isNotEmpty())
    {
        std::cerr << error << "\n";
        return 1;
    }
    std::cout << book.size() << " pictures and the contact sheet in " << out.getFullPathName() << "\n";
    return 0;
}
