# JUCE settings shared by every target that compiles JUCE modules, so that the
# plug-in, the engine and the test programs see the same class layouts.
set(QSP_JUCE_DEFINITIONS
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    # JUCE's modules decide debug mode from these; every unit that includes JUCE
    # must agree or the link fails on purpose.
    $<IF:$<CONFIG:DEBUG>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>)

# Our own warning set on top of JUCE's recommended flags; JUCE's sources are
# compiled without -Werror.
function(qsp_own_code_flags target)
    target_link_libraries(${target} PRIVATE juce::juce_recommended_warning_flags juce::juce_recommended_config_flags)
endfunction()

# JUCE's core and audio basics compiled once for the programs that use the engine
# without the plug-in (tests, benchmarks, tools).
add_library(qsp_juce_audio STATIC)
target_link_libraries(qsp_juce_audio
    PRIVATE juce::juce_core juce::juce_audio_basics juce::juce_audio_formats juce::juce_events juce::juce_data_structures
    PUBLIC PkgConfig::QSP_CODECS)
target_compile_definitions(qsp_juce_audio PUBLIC ${QSP_JUCE_DEFINITIONS}
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_MODULE_AVAILABLE_juce_core=1
    JUCE_MODULE_AVAILABLE_juce_audio_basics=1
    JUCE_MODULE_AVAILABLE_juce_audio_formats=1
    JUCE_MODULE_AVAILABLE_juce_events=1
    JUCE_MODULE_AVAILABLE_juce_data_structures=1
    JUCE_STANDALONE_APPLICATION=1)
target_include_directories(qsp_juce_audio PUBLIC $<TARGET_PROPERTY:juce::juce_core,INTERFACE_INCLUDE_DIRECTORIES>)
