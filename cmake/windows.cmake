# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build: the icon and version resource, Qt's and MinGW's DLLs
# beside the executables (so that the program and the tests run from the build
# folder under Wine), and the zip and NSIS installer that cpack makes.

# The libraries for Windows, not Linux's: pkg-config looks only in the
# prefixes windows.sh gives (the compression libraries it built) and MinGW's;
# zlib is linked statically, as the others, so that no DLL of it is needed.
set(pkg_config_folders)
foreach(prefix ${CMAKE_PREFIX_PATH} /usr/${ORBEK_MINGW})
    list(APPEND pkg_config_folders ${prefix}/lib/pkgconfig)
endforeach()
list(JOIN pkg_config_folders ":" pkg_config_path)
set(ENV{PKG_CONFIG_LIBDIR} ${pkg_config_path})
set(ENV{PKG_CONFIG_PATH} "")
set(ZLIB_USE_STATIC_LIBS ON)

# The icon, from the same rasters as the Linux icon theme's.
set(ORBEK_ICO ${PROJECT_BINARY_DIR}/${PROJECT_NAME}.ico)
set(icon_rasters)
foreach(size ${ORBEK_ICON_SIZES})
    list(APPEND icon_rasters ${PROJECT_SOURCE_DIR}/assets/icons/${size}/orbek-prk.png)
endforeach()
find_program(ORBEK_CONVERT convert REQUIRED)
add_custom_command(OUTPUT ${ORBEK_ICO} COMMAND ${ORBEK_CONVERT} ${icon_rasters} ${ORBEK_ICO}
    DEPENDS ${icon_rasters} VERBATIM)
configure_file(${CMAKE_CURRENT_LIST_DIR}/orbek-prk.rc.in ${PROJECT_BINARY_DIR}/orbek-prk.rc @ONLY)
set(ORBEK_WINDOWS_RESOURCES ${PROJECT_BINARY_DIR}/orbek-prk.rc)
add_custom_target(orbek_windows_icon DEPENDS ${ORBEK_ICO})

# The MinGW runtime the compiler links against.
set(ORBEK_MINGW_RUNTIME)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
        OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${found}")
        find_file(found_${dll} ${dll} PATHS /usr/${ORBEK_MINGW}/lib REQUIRED NO_DEFAULT_PATH)
        set(found ${found_${dll}})
    endif()
    list(APPEND ORBEK_MINGW_RUNTIME ${found})
endforeach()

# Qt's German texts and the fonts the windows are fitted to, which Windows
# (and Wine) may not have; qt.conf tells Qt where its texts are.
set(ORBEK_QT_TEXTS /usr/share/qt6/translations/qtbase_de.qm)
set(ORBEK_FONTS)
foreach(face Sans-Regular Sans-Bold Sans-Italic Sans-BoldItalic SansNarrow-Regular SansNarrow-Bold)
    list(APPEND ORBEK_FONTS /usr/share/fonts/truetype/liberation/Liberation${face}.ttf)
endforeach()
file(WRITE ${PROJECT_BINARY_DIR}/qt.conf "[Paths]\nPrefix=.\nTranslations=translations\n")

# What the program needs beside it, by folder (. is the executable's), and the
# zip and the installer of it; called once the targets exist.
function(orbek_windows_package)
    set(shipped_dlls ${ORBEK_MINGW_RUNTIME}
        $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>)
    set(platform_plugins $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>)
    set(style_plugins $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>)
    # Only the tests need these.
    set(test_dlls $<TARGET_FILE:Qt6::Test>)
    set(test_platform_plugins $<TARGET_FILE:Qt6::QOffscreenIntegrationPlugin>
        $<TARGET_FILE:Qt6::QMinimalIntegrationPlugin>)

    set(bin ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
    add_custom_target(orbek_windows_runtime ALL
        COMMAND ${CMAKE_COMMAND} -E make_directory ${bin}/platforms ${bin}/styles
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${shipped_dlls} ${test_dlls} ${bin}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${platform_plugins}
            ${test_platform_plugins} ${bin}/platforms
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${style_plugins} ${bin}/styles
        COMMAND ${CMAKE_COMMAND} -E make_directory ${bin}/translations ${bin}/fonts
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ORBEK_QT_TEXTS} ${bin}/translations
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ORBEK_FONTS} ${bin}/fonts
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_BINARY_DIR}/qt.conf ${bin}
        VERBATIM)

    install(TARGETS ${PROJECT_NAME} ${PROJECT_NAME}_console orbek_gui
        RUNTIME DESTINATION . LIBRARY DESTINATION .)
    install(FILES ${shipped_dlls} ${ORBEK_HELP_FILES} DESTINATION .)
    install(FILES ${platform_plugins} DESTINATION platforms)
    install(FILES ${style_plugins} DESTINATION styles)
    install(FILES ${ORBEK_QT_TEXTS} DESTINATION translations)
    install(FILES ${ORBEK_FONTS} DESTINATION fonts)
    install(FILES ${ORBEK_DRIVE_TABLES} DESTINATION drives)
    install(FILES ${PROJECT_BINARY_DIR}/qt.conf DESTINATION .)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION . RENAME copyright.txt)
    # The licences of what is shipped with it, as Debian states them.
    foreach(shipped qt:libqt6core6 qt-translations:qt6-translations-l10n
            fonts-liberation:fonts-liberation mingw-runtime:gcc-mingw-w64-base
            winpthreads:mingw-w64-common zlib:libz-mingw-w64 zstd:libzstd1 lzma:liblzma5
            flac:libflac12)
        string(REPLACE ":" ";" names ${shipped})
        list(GET names 0 name)
        list(GET names 1 package)
        install(FILES /usr/share/doc/${package}/copyright DESTINATION licenses RENAME ${name}.txt)
    endforeach()
    # Qt's and MinGW's DLLs come with their symbols: stripped, the zip is half as large.
    install(CODE "file(GLOB_RECURSE dlls \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/*.dll\")
        execute_process(COMMAND ${CMAKE_STRIP} --strip-unneeded \${dlls} COMMAND_ERROR_IS_FATAL ANY)")

    # cpack in the build folder. Name and version are the project's.
    set(CPACK_GENERATOR ZIP NSIS)
    set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
    set(CPACK_PACKAGE_VENDOR ORBEK)
    set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-windows-x64)
    set(CPACK_PACKAGE_INSTALL_DIRECTORY ${ORBEK_DISPLAY_NAME})
    set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY ${ORBEK_DISPLAY_NAME})
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
    set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/cpack_generator.cmake)
    set(CPACK_STRIP_FILES ON)
    set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/packaging/copyright)
    # The Start menu entry, under the program's name, with the icon in the .exe.
    set(CPACK_PACKAGE_EXECUTABLES ${PROJECT_NAME} ${ORBEK_DISPLAY_NAME})
    # A 64-bit installer for a 64-bit program (and Wine without its 32-bit half runs it).
    set(CPACK_NSIS_DEFINES "Target amd64-unicode")
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
    set(CPACK_NSIS_DISPLAY_NAME ${ORBEK_DISPLAY_NAME})
    set(CPACK_NSIS_PACKAGE_NAME ${ORBEK_DISPLAY_NAME})
    set(CPACK_NSIS_MUI_ICON ${ORBEK_ICO})
    set(CPACK_NSIS_MUI_UNIICON ${ORBEK_ICO})
    set(CPACK_NSIS_INSTALLED_ICON_NAME ${PROJECT_NAME}.exe)
    set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
    set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
    set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
    include(CPack)
endfunction()
