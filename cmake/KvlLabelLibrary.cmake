# The shared library that hosts link: the objects of every room that a host's control needs.
# The model tools stay out: only the command line links them.
set(KVL_LIBRARY_ROOMS kvl_common kvl_settings kvl_serial kvl_database kvl_render kvl_print
    kvl_label kvl_maintenance kvl_control)
# The library offers its hosts only what common/Export.h marks (KVLLABEL_EXPORT): every other
# function and class of the rooms is hidden, so that internal changes leave its interface as
# it is. The rooms' archives are compiled the same way; in a program that links them (the
# command line, tests, benchmarks) hidden symbols are used as any others.
set(kvl_room_objects)
foreach(room IN LISTS KVL_LIBRARY_ROOMS)
  list(APPEND kvl_room_objects $<TARGET_OBJECTS:${room}>)
  set_target_properties(${room} PROPERTIES CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_compile_definitions(${room} PRIVATE KVLLABEL_LIBRARY)
endforeach()
add_library(kvllabel SHARED ${PROJECT_SOURCE_DIR}/cmake/kvllabel.cpp ${kvl_room_objects})
add_library(KvlLabel::kvllabel ALIAS kvllabel)
set_target_properties(kvllabel PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_compile_definitions(kvllabel PRIVATE KVLLABEL_LIBRARY)
target_link_options(kvllabel PRIVATE "LINKER:--version-script=${PROJECT_SOURCE_DIR}/cmake/kvllabel.map")
set_property(TARGET kvllabel APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/kvllabel.map)
# The rooms themselves bring what their objects link with (zint, CUPS, Qt); their archives add
# nothing, since every object of theirs is in already.
target_link_libraries(kvllabel
  PUBLIC Qt6::Widgets Qt6::Sql Qt6::SerialPort
  PRIVATE ${KVL_LIBRARY_ROOMS})
target_include_directories(kvllabel PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)

# Installed, the headers live in one folder of their own, so a host writes
# #include <kvllabel/Korvel.h> and its own headers of the same names cannot clash. The folder
# above it is the target's one include directory (install(TARGETS) gets no INCLUDES, which
# would add it a second time). In that folder the headers stand side by side, so their includes
# of each other lose the room.
target_include_directories(kvllabel PUBLIC $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
# What Korvel.h and Preview.h declare and include, nothing more (tests/package checks that each
# compiles on its own).
set(KVL_PUBLIC_HEADERS
  control/Korvel.h control/Preview.h
  common/Export.h common/ErrorCode.h common/OperatorMessage.h
  database/Connection.h database/Recordset.h
  serial/SerialPort.h
  render/PrintingSurface.h)
foreach(header IN LISTS KVL_PUBLIC_HEADERS)
  get_filename_component(name ${header} NAME)
  file(READ ${PROJECT_SOURCE_DIR}/${header} text)
  string(REGEX REPLACE "#include \"[a-z]+/" "#include \"" text "${text}")
  file(WRITE ${PROJECT_BINARY_DIR}/include/kvllabel/${name} "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${header})
  install(FILES ${PROJECT_BINARY_DIR}/include/kvllabel/${name}
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kvllabel COMPONENT dev)
endforeach()
# The library itself runs the programs; its link name (libkvllabel.so) is for building hosts.
install(TARGETS kvllabel EXPORT KvlLabelTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev)
install(EXPORT KvlLabelTargets NAMESPACE KvlLabel:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/KvlLabel
  COMPONENT dev)

include(CMakePackageConfigHelpers)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KvlLabelConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/KvlLabelConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/KvlLabel)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/KvlLabelConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/KvlLabelConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/KvlLabelConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/KvlLabel COMPONENT dev)
