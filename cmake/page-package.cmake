# korvane.html, the page in one file, in the packages: the way a person on a
# system korvane is not built for (macOS, ChromeOS) uses it, in a browser.
# The page is korvane compiled to WebAssembly, so a build for Linux or
# Windows builds it too, as a project of its own configured with
# Emscripten's emcmake in PAGE_BUILD (build/PRESET/page), and installs it:
#   - on Linux, in DATADIR/korvane (/usr/share/korvane/korvane.html in the
#     .deb); the .tar.gz has it beside the READMEs instead (see
#     cpack-project-config.cmake.in);
#   - on Windows, beside the READMEs (the .zip, and the installer, which also
#     puts it in its Start-menu folder).
# Without Emscripten (Debian package emscripten) the program and the
# packages are made without the page, and configuring says so once (a
# status line, not a warning: building the program alone needs no page).
# KORVANE_PAGE=OFF leaves it out on purpose (the presets that make no
# packages).

include_guard(GLOBAL)

if(CMAKE_CROSSCOMPILING AND NOT WIN32)
  set(korvane_page_default OFF)  # the Linux cross builds make no packages
else()
  set(korvane_page_default ON)
endif()
option(KORVANE_PAGE "Build korvane.html (needs Emscripten) and put it in the packages" ${korvane_page_default})
set(KORVANE_PAGE_FILE "")
if(NOT KORVANE_PAGE OR EMSCRIPTEN)
  return()
endif()

find_program(KORVANE_EMCMAKE emcmake)
if(NOT KORVANE_EMCMAKE)
  message(STATUS "Emscripten was not found (Debian package emscripten): korvane and its packages are made "
                 "without the page, korvane.html. Install it and configure again to have it.")
  return()
endif()

include(ExternalProject)
set(KORVANE_PAGE_BUILD ${CMAKE_BINARY_DIR}/page)
set(KORVANE_PAGE_FILE ${KORVANE_PAGE_BUILD}/korvane.html)
# Emscripten's tools find Debian's acorn through NODE_PATH, as in the wasm
# preset.
set(korvane_page_env ${CMAKE_COMMAND} -E env "NODE_PATH=/usr/share/nodejs")
# Under make the page's build is a recursive make: `$(MAKE)` in the command
# hands it the jobs of `cmake --build -jN`, where a plain `cmake --build`
# would find no job server and say so on every build.
if(CMAKE_GENERATOR MATCHES "Makefiles")
  set(korvane_page_build_command ${korvane_page_env} $(MAKE) korvane-html)
else()
  set(korvane_page_build_command ${korvane_page_env} ${CMAKE_COMMAND} --build <BINARY_DIR> --target korvane-html)
endif()
ExternalProject_Add(korvane-page
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${KORVANE_PAGE_BUILD}
  CONFIGURE_COMMAND ${korvane_page_env} ${KORVANE_EMCMAKE} ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR>
                    -G ${CMAKE_GENERATOR} -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF -DKORVANE_HARDEN=OFF
  BUILD_COMMAND ${korvane_page_build_command}
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${KORVANE_PAGE_FILE})
# The page is built again when what it is made from changes, and only then:
# the program's sources (every file of src/, a new one included), the page's
# own files in web/ with the step that makes korvane.html of them, and the
# build's rules for both. A build with nothing changed leaves it alone.
file(GLOB_RECURSE korvane_page_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*)
list(TRANSFORM KORVANE_WEB_PAGE_FILES PREPEND ${PROJECT_SOURCE_DIR}/web/ OUTPUT_VARIABLE korvane_page_web_files)
ExternalProject_Add_StepDependencies(korvane-page build
  ${korvane_page_sources} ${korvane_page_web_files} ${PROJECT_SOURCE_DIR}/web/single-file.mjs
  ${PROJECT_SOURCE_DIR}/CMakeLists.txt ${PROJECT_SOURCE_DIR}/cmake/web.cmake)

# Installed where it was built: a build of the program alone (the README's
# first command builds only korvane) installs without the page, as the
# packages, which build everything first, never do.
if(WIN32)
  install(FILES ${KORVANE_PAGE_FILE} DESTINATION . OPTIONAL)
else()
  install(FILES ${KORVANE_PAGE_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/korvane COMPONENT page OPTIONAL)
  install(FILES ${KORVANE_PAGE_FILE} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT page-beside-readmes
          EXCLUDE_FROM_ALL OPTIONAL)
endif()
