# The web flavour: korvane compiled to WebAssembly for a page that runs it
# in the browser, on the user's own machine. `korvane-web` links the very
# code the command runs (korvane_core and src/main/main.cpp) into
# web/korvane.js and web/korvane.wasm in the build folder, beside the
# page's own files copied from web/: that folder is the whole site, served
# as it is by any static server.
#
# The module runs in a Web Worker (web/worker.js), started by the page from
# a blob: URL holding korvane.js and worker.js. Each run makes a fresh
# instance and calls main once, so nothing survives from one run to the
# next. The user's file is mounted read-only with WORKERFS, and read
# where it lies; the pictures go into the in-memory file system, where the
# worker collects them. FS is exported for those mounts, and for the byte
# streams that carry the console texts out as the program wrote them.

include_guard(GLOBAL)

set(KORVANE_WEB_DIR ${CMAKE_BINARY_DIR}/web)

# The page's korvane is compiled with WebAssembly SIMD (-msimd128), which
# every browser the page is meant for runs: the per-column minimum and
# maximum over the frames become vector instructions, as on x86-64 (see
# docs/benchmarks.md). The same sources as korvane_core, so the same bytes
# out; the browser test holds them to the Linux build's.
get_target_property(korvane_core_sources korvane_core SOURCES)
add_library(korvane_core_simd STATIC ${korvane_core_sources})
target_include_directories(korvane_core_simd PUBLIC src)
target_compile_options(korvane_core_simd PRIVATE -msimd128)
# The reader hands what it found of the sound (the format's values, the
# "data" size, the duration as reported) to the page's worker as numbers,
# through src/wave/sound_facts.js: only this build calls that hook.
set(KORVANE_SOUND_FACTS ${PROJECT_SOURCE_DIR}/src/wave/sound_facts.js)
target_compile_definitions(korvane_core_simd PRIVATE KORVANE_SOUND_FACTS_HOOK)
add_executable(korvane-web src/main/main.cpp)
target_compile_options(korvane-web PRIVATE -msimd128)
target_link_libraries(korvane-web PRIVATE korvane_core_simd)
set_target_properties(korvane-web PROPERTIES
  OUTPUT_NAME korvane
  SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${KORVANE_WEB_DIR})
target_link_options(korvane-web PRIVATE
  -sMODULARIZE=1
  -sEXPORT_NAME=createKorvane
  -sENVIRONMENT=worker
  -sINVOKE_RUN=0
  -sEXIT_RUNTIME=1
  -sALLOW_MEMORY_GROWTH=1
  -sMAXIMUM_MEMORY=4GB
  -sFORCE_FILESYSTEM=1
  -lworkerfs.js
  "SHELL:--js-library ${KORVANE_SOUND_FACTS}"
  "-sEXPORTED_RUNTIME_METHODS=[callMain,FS,WORKERFS]")
set_property(TARGET korvane-web APPEND PROPERTY LINK_DEPENDS ${KORVANE_SOUND_FACTS})

# The page's files (KORVANE_WEB_PAGE_FILES, listed in CMakeLists.txt),
# copied whenever they change.
set(korvane_web_copies "")
foreach(file IN LISTS KORVANE_WEB_PAGE_FILES)
  add_custom_command(
    OUTPUT ${KORVANE_WEB_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/${file} ${KORVANE_WEB_DIR}/${file}
    DEPENDS ${PROJECT_SOURCE_DIR}/web/${file}
    COMMENT "Copying web/${file}"
    VERBATIM)
  list(APPEND korvane_web_copies ${KORVANE_WEB_DIR}/${file})
endforeach()
add_custom_target(korvane-web-page ALL DEPENDS ${korvane_web_copies})
add_dependencies(korvane-web korvane-web-page)

# korvane.html: the same page as one file that works opened from disk, with
# the style, the scripts, the worker and korvane.wasm inside it and a
# Content-Security-Policy of their hashes (web/single-file.mjs). Node.js,
# which Emscripten needs anyway, runs the step.
find_program(KORVANE_NODE NAMES node nodejs REQUIRED)
set(KORVANE_SINGLE_FILE ${CMAKE_BINARY_DIR}/korvane.html)
list(TRANSFORM KORVANE_WEB_PAGE_FILES PREPEND ${PROJECT_SOURCE_DIR}/web/ OUTPUT_VARIABLE korvane_web_sources)
add_custom_command(
  OUTPUT ${KORVANE_SINGLE_FILE}
  COMMAND ${KORVANE_NODE} ${PROJECT_SOURCE_DIR}/web/single-file.mjs ${PROJECT_SOURCE_DIR}/web
          ${KORVANE_WEB_DIR}/korvane.js ${KORVANE_WEB_DIR}/korvane.wasm ${KORVANE_SINGLE_FILE}
  DEPENDS korvane-web ${korvane_web_sources} ${PROJECT_SOURCE_DIR}/web/single-file.mjs
  COMMENT "Making korvane.html, the page in one file"
  VERBATIM)
add_custom_target(korvane-html ALL DEPENDS ${KORVANE_SINGLE_FILE})
