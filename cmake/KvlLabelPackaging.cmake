# What goes with the programs besides them (manual pages, completion, desktop entries, the
# example line, the pkg-config file), and the Debian packages made of it all:
#   cmake --build build --target package
# makes kvllabel_VERSION_ARCH.deb (the library, the programs, the example line) and
# kvllabel-dev_VERSION_ARCH.deb (headers, CMake package, pkg-config file) in the build folder.
# They are made with CPack from the same install rules as `cmake --install`, so the packages
# and an installation from source hold the same files, of the one project version.

set(kvl_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc)
set(kvl_packaging ${PROJECT_SOURCE_DIR}/packaging)

# Debian wants changelogs and manual pages compressed with gzip -9n (no name, no time stamp).
function(kvl_gzip source target)
  add_custom_command(OUTPUT ${target}
    COMMAND gzip -9nc ${source} > ${target}
    DEPENDS ${source} VERBATIM)
endfunction()

# The changelog's latest entry is the project's version.
file(STRINGS ${kvl_packaging}/changelog kvl_changelog_top LIMIT_COUNT 1)
if(NOT kvl_changelog_top MATCHES "^kvllabel \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with \"${kvl_changelog_top}\", not with "
                      "version ${PROJECT_VERSION}: add an entry for it")
endif()

set(kvl_package_files)
kvl_gzip(${kvl_packaging}/changelog ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
list(APPEND kvl_package_files ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
foreach(program kvllabel kvllabel-host kvllabel-printer-sim)
  configure_file(${PROJECT_SOURCE_DIR}/man/${program}.1 ${PROJECT_BINARY_DIR}/man/${program}.1
    @ONLY)
  kvl_gzip(${PROJECT_BINARY_DIR}/man/${program}.1 ${PROJECT_BINARY_DIR}/man/${program}.1.gz)
  list(APPEND kvl_package_files ${PROJECT_BINARY_DIR}/man/${program}.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/man/${program}.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
endforeach()
add_custom_target(kvl_package_files ALL DEPENDS ${kvl_package_files})

foreach(package kvllabel kvllabel-dev)
  if(package STREQUAL kvllabel)
    set(component runtime)
  else()
    set(component dev)
  endif()
  install(FILES ${kvl_packaging}/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
    DESTINATION ${kvl_doc_dir}/${package} COMPONENT ${component})
endforeach()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/kvllabel/examples COMPONENT runtime)
install(FILES ${kvl_packaging}/kvllabel.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME kvllabel
  COMPONENT runtime)
install(FILES ${kvl_packaging}/kvllabel-host.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT runtime)
# The station's start at login lives in /etc, off until enabled. Only the package installs it:
# an installation into a prefix (cmake --install) leaves the system's /etc alone.
install(FILES ${kvl_packaging}/kvllabel-host-autostart.desktop
  DESTINATION /etc/xdg/autostart RENAME kvllabel-host.desktop
  COMPONENT runtime EXCLUDE_FROM_ALL)

# For hosts that do not use CMake: pkg-config --cflags --libs kvllabel. Its prefix is found
# from the file's own place, so an installation into any prefix is right.
file(RELATIVE_PATH KVL_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" KVL_PC_TO_PREFIX "${KVL_PC_TO_PREFIX}")
configure_file(${kvl_packaging}/kvllabel.pc.in ${PROJECT_BINARY_DIR}/packaging/kvllabel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/kvllabel.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

# The packages' Depends: what the binaries link, found by dpkg-shlibdeps, and what they load at
# run time, from the part of scripts/deps/run.txt after its "# loaded-at-run-time" line.
file(STRINGS ${PROJECT_SOURCE_DIR}/scripts/deps/run.txt kvl_run_lines)
set(kvl_loaded)
set(kvl_in_loaded FALSE)
foreach(line IN LISTS kvl_run_lines)
  if(line MATCHES "^# loaded-at-run-time")
    set(kvl_in_loaded TRUE)
  elseif(kvl_in_loaded AND line MATCHES "^([a-z0-9][a-z0-9.+-]+)")
    list(APPEND kvl_loaded ${CMAKE_MATCH_1})
  endif()
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/scripts/deps/run.txt ${kvl_packaging}/changelog)
list(JOIN kvl_loaded ", " kvl_loaded_depends)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvllabel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KvlLabel maintainers")
set(CPACK_PACKAGE_CONTACT "KvlLabel maintainers <maintainers@users.noreply.c-seed-88426884.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME kvllabel)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION misc)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "label printing for solar-module production lines
The Korvel control (libkvllabel), which looks a module's model up, asks the
label printer over a serial line whether it can print, lays the label out
from the line's info.ini and prints it; the command line kvllabel for line
engineers; the line station kvllabel-host, which prints on every scan; the
virtual label printer kvllabel-printer-sim; and an example line folder.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/lib)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "${kvl_loaded_depends}")
# A line PC prints through its own print scheduler as a rule; a remote one does as well.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS cups)
# Hosts built against this version take any later one of the same major version.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The loader's cache is renewed by dpkg's ldconfig trigger; the maintainer scripts only keep
# CPack from writing ones that call ldconfig themselves.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${kvl_packaging}/conffiles
  ${kvl_packaging}/triggers ${kvl_packaging}/postinst ${kvl_packaging}/postrm)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_DEV_PACKAGE_NAME kvllabel-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DESCRIPTION
  "label printing for solar-module production lines - development files
The headers of the Korvel control, its CMake package (find_package(KvlLabel),
target KvlLabel::kvllabel) and its pkg-config file (kvllabel), for host
applications that place the control on their window.")
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
  "kvllabel (= ${PROJECT_VERSION}), qt6-base-dev (>= 6.4), qt6-serialport-dev (>= 6.4)")

include(CPack)
