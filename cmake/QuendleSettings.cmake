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

# A console program with its own JUCE and VST3 hosting that loads the built bundle; QUENDLE_VST3_MODULE
# names the module. The hosted plug-in is reached only through what the module exports, even where the
# program also links the plug-in's library for other work.
function(quendle_add_vst3_host target)
    juce_add_console_app(${target} PRODUCT_NAME ${target} NEEDS_CURL TRUE)
    quendle_apply_settings(${target})
    target_compile_definitions(${target} PRIVATE
        JUCE_PLUGINHOST_VST3=1
        QUENDLE_VST3_MODULE="$<TARGET_FILE:Quendle_VST3>")
    target_link_libraries(${target}
        PRIVATE
            juce::juce_audio_processors
        PUBLIC
            juce::juce_recommended_config_flags
            juce::juce_recommended_warning_flags)
    add_dependencies(${target} Quendle_VST3)
endfunction()
