# The documents that go with the program, and what a Debian package needs
# beside the binary. Included by the top-level CMakeLists.txt after the
# program's install rule and the CPack settings, before include(CPack).
#
# On Linux and other POSIX systems:
#   share/man/man1/korvane.1.gz        the manual page, compressed (gzip -9n)
#   share/doc/korvane/copyright        the licence, in Debian's machine-readable
#                                      copyright format
#   share/doc/korvane/changelog.gz     CHANGELOG.md, compressed
#   share/doc/korvane/changelog.Debian.gz   made from CHANGELOG.md; in the .deb only
# On Windows, the manual page as it is.
#
# Every file is made without a date or a path in it, so that two builds of
# one commit give the same packages.

set(KORVANE_DEBIAN_RELEASE 1)  # the -1 of 1.0.0-1: the first package of this version
set(korvane_doc_build_dir ${PROJECT_BINARY_DIR}/release-documents)
file(MAKE_DIRECTORY ${korvane_doc_build_dir})

if(NOT WIN32)
  find_program(KORVANE_GZIP gzip REQUIRED)
endif()

# korvane_gzip(SOURCE NAME): NAME.gz in the build folder, made from SOURCE
# at build time; the path of the result goes to the variable NAME_gz. -n
# keeps the name and date of the file out of the header, -9 is what Debian
# asks for manual pages.
function(korvane_gzip source name)
  set(plain ${korvane_doc_build_dir}/${name})
  add_custom_command(
    OUTPUT ${plain}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
    COMMAND ${KORVANE_GZIP} -9nf ${plain}
    DEPENDS ${source}
    COMMENT "Compressing ${name}"
    VERBATIM)
  set(${name}_gz ${plain}.gz PARENT_SCOPE)
endfunction()

# korvane_install_manual(PAGE DESTINATION): installs a manual page, written
# in roff, into DESTINATION (for example ${CMAKE_INSTALL_MANDIR}/man1),
# compressed on POSIX systems.
function(korvane_install_manual page destination)
  get_filename_component(name ${page} NAME)
  if(WIN32)
    install(FILES ${page} DESTINATION ${destination})
  else()
    string(MAKE_C_IDENTIFIER "${destination}/${name}" id)
    korvane_gzip(${PROJECT_SOURCE_DIR}/${page} ${id})
    add_custom_target(korvane_manual_${id} ALL DEPENDS ${${id}_gz})
    install(FILES ${${id}_gz} DESTINATION ${destination} RENAME ${name}.gz)
  endif()
endfunction()

# The .deb: version 1.0.0-1 (a packaged upstream release, so Debian looks for
# changelog.Debian.gz) and the Debian component added to what every package
# holds. Every package: its files dated by SOURCE_DATE_EPOCH.
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KORVANE_DEBIAN_RELEASE})
configure_file(${PROJECT_SOURCE_DIR}/cmake/cpack-project-config.cmake.in
               ${PROJECT_BINARY_DIR}/cpack-project-config.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack-project-config.cmake)

# On Windows the licence goes beside the program as LICENSE.txt, with the
# READMEs (see the top-level CMakeLists.txt).
if(WIN32)
  return()
endif()

# The rest is for POSIX systems.

# The copyright file: a header in Debian's format and the MIT licence of
# LICENSE, whose text is copied, one space in front of each line and a dot
# on the empty ones, so there is one licence text to keep.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE korvane_licence)
if(NOT korvane_licence MATCHES "Copyright \\(c\\) ([^\n]+)\n")
  message(FATAL_ERROR "LICENSE: no line `Copyright (c) YEAR HOLDER`")
endif()
set(korvane_copyright_holder "${CMAKE_MATCH_1}")
string(STRIP "${korvane_licence}" korvane_licence)
string(REGEX REPLACE "\n\n" "\n.\n" korvane_licence "${korvane_licence}")
string(REPLACE "\n" "\n " korvane_licence "${korvane_licence}")
file(CONFIGURE OUTPUT ${korvane_doc_build_dir}/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: korvane
Upstream-Contact: ${CPACK_PACKAGE_CONTACT}

Files: *
Copyright: ${korvane_copyright_holder}
License: Expat
Comment: The MIT licence, as in the file LICENSE of the sources.

License: Expat
 ${korvane_licence}
")
install(FILES ${korvane_doc_build_dir}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The changes: CHANGELOG.md as the upstream changelog, and the Debian
# changelog made from it.
korvane_gzip(${PROJECT_SOURCE_DIR}/CHANGELOG.md changelog)
add_custom_command(
  OUTPUT ${korvane_doc_build_dir}/changelog.Debian.gz
  COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/CHANGELOG.md -DOUT=${korvane_doc_build_dir}/changelog.Debian
          -DPACKAGE=korvane -DRELEASE=${KORVANE_DEBIAN_RELEASE} "-DMAINTAINER=${CPACK_PACKAGE_CONTACT}"
          -P ${PROJECT_SOURCE_DIR}/cmake/changelog-to-debian.cmake
  COMMAND ${KORVANE_GZIP} -9nf ${korvane_doc_build_dir}/changelog.Debian
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/changelog-to-debian.cmake
          ${PROJECT_SOURCE_DIR}/cmake/civil-date.cmake
  COMMENT "Writing changelog.Debian.gz from CHANGELOG.md"
  VERBATIM)
add_custom_target(korvane_changelogs ALL DEPENDS ${changelog_gz} ${korvane_doc_build_dir}/changelog.Debian.gz)
install(FILES ${changelog_gz} DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Debian files: only the .deb installs them (see cpack-project-config.cmake.in).
install(FILES ${korvane_doc_build_dir}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT debian EXCLUDE_FROM_ALL)
# lintian expects the first entry of a Debian changelog to close the bug
# that announced the package to Debian; this package is made here, not
# uploaded to Debian, so there is no such bug.
file(CONFIGURE OUTPUT ${korvane_doc_build_dir}/lintian-overrides CONTENT
"# Built by the project, not uploaded to Debian: no bug announced it.
korvane: initial-upload-closes-no-bugs
")
install(FILES ${korvane_doc_build_dir}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME korvane COMPONENT debian EXCLUDE_FROM_ALL)

# Installed stripped (cpack, `cmake --install --strip`), the program also
# loses the compiler's version note in .comment, as Debian's own packages
# do: nothing reads it at run time.
if(CMAKE_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:korvane>\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endif()
