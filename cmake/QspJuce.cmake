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

# qsp_juce_library(<name> MODULES <module>... [DEFINITIONS <definition>...]): the
# JUCE modules compiled once into a static library for every program that needs
# them with the same settings. MODULES names each module with all it depends on, as
# a JUCE target's generated settings would; its users see the very settings the
# modules were compiled with.
function(qsp_juce_library name)
    cmake_parse_arguments(arg "" "" "MODULES;DEFINITIONS" ${ARGN})
    add_library(${name} STATIC)
    list(TRANSFORM arg_MODULES PREPEND juce:: OUTPUT_VARIABLE modules)
    target_link_libraries(${name} PRIVATE ${modules})
    list(TRANSFORM arg_MODULES PREPEND JUCE_MODULE_AVAILABLE_ OUTPUT_VARIABLE available)
    list(TRANSFORM available APPEND =1)
    target_compile_definitions(${name} PUBLIC ${QSP_JUCE_DEFINITIONS}
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 ${available} ${arg_DEFINITIONS})
    target_include_directories(${name} PUBLIC $<TARGET_PROPERTY:juce::juce_core,INTERFACE_INCLUDE_DIRECTORIES>)
endfunction()

# JUCE's core and audio basics for the programs that use the engine without the
# plug-in (tests, benchmarks, tools).
qsp_juce_library(qsp_juce_audio
    MODULES juce_core juce_audio_basics juce_audio_formats juce_events juce_data_structures
    DEFINITIONS JUCE_STANDALONE_APPLICATION=1)
target_link_libraries(qsp_juce_audio PUBLIC PkgConfig::QSP_CODECS)

# JUCE's graphics for the programs that draw or read pictures (the demo panel, the
# artwork, the window tests' screenshot checks).
qsp_juce_library(qsp_juce_graphics
    MODULES juce_core juce_events juce_graphics
    DEFINITIONS JUCE_STANDALONE_APPLICATION=1)
