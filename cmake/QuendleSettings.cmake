# Build settings shared by every target that compiles JUCE here.

set(QUENDLE_JUCE_DEFINITIONS
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_CURL=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    "kVstVersionString=\"VST 3.8.0\"")

function(quendle_apply_settings target)
    target_compile_definitions(${target} PUBLIC ${QUENDLE_JUCE_DEFINITIONS})
endfunction()
