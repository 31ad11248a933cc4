# Where `cmake --install` puts the plug-ins and programs, decided when installing,
# since only then is --prefix known:
#  - into a home folder (the default prefix is the home folder of whoever
#    configured the build), the per-user folders hosts scan: ~/.vst, ~/.vst3, ~/.lv2,
#    and ~/bin for the Standalone, qsp-render and qse-tool;
#  - below any other prefix (/usr, /usr/local, /opt/qsp, a package's root) the
#    system layout: PREFIX/lib/vst, lib/vst3, lib/lv2 and bin.
# Install rules name their folders as QSP_*_INSTALL_DIR, which the installing script
# resolves.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
    set(CMAKE_INSTALL_PREFIX "$ENV{HOME}" CACHE PATH "Install prefix" FORCE)
endif()

set(QSP_VST2_INSTALL_DIR "\${QSP_VST2_DIR}")
set(QSP_VST3_INSTALL_DIR "\${QSP_VST3_DIR}")
set(QSP_LV2_INSTALL_DIR "\${QSP_LV2_DIR}")
set(QSP_BIN_INSTALL_DIR "\${QSP_BIN_DIR}")

install(CODE "set(QSP_CONFIGURED_HOME [[$ENV{HOME}]])")
install(CODE [[
    function(qsp_without_trailing_slash out path)
        string(REGEX REPLACE "(.)/+$" "\\1" path "${path}")
        set(${out} "${path}" PARENT_SCOPE)
    endfunction()
    qsp_without_trailing_slash(qsp_prefix "${CMAKE_INSTALL_PREFIX}")
    qsp_without_trailing_slash(qsp_home "$ENV{HOME}")
    qsp_without_trailing_slash(qsp_configured_home "${QSP_CONFIGURED_HOME}")
    if(qsp_prefix STREQUAL qsp_home OR qsp_prefix STREQUAL qsp_configured_home)
        set(QSP_VST2_DIR ".vst")
        set(QSP_VST3_DIR ".vst3")
        set(QSP_LV2_DIR ".lv2")
    else()
        set(QSP_VST2_DIR "lib/vst")
        set(QSP_VST3_DIR "lib/vst3")
        set(QSP_LV2_DIR "lib/lv2")
    endif()
    set(QSP_BIN_DIR "bin")
    message(STATUS "Plug-ins go to ${CMAKE_INSTALL_PREFIX}/{${QSP_VST2_DIR},${QSP_VST3_DIR},${QSP_LV2_DIR}}, programs to ${CMAKE_INSTALL_PREFIX}/${QSP_BIN_DIR}")
]])
