# Helpers that keep each folder's CMakeLists.txt to a line or two, and the
# floors of the program:
#   1. the basics (app/core, target tavelin-core)
#   2. the platform layers (platform/<layer>, tavelin-platform-<layer>), each
#      using only the basics
#   3. the libraries of app/ (app/<library>, tavelin-<library>), one per
#      folder, in floors of their own: each uses the basics, the layers and
#      the libraries of app/ it names, all of them below it
#   4. the composition root (app/composition), the only code that names
#      platform implementations; 3 and 4 make up libtavelin-app
#   5. the program (host/)
# No target sees the source tree as a whole: each one gets an include view, a
# folder of links to exactly the source folders it may use, so an include of
# a floor above it, or of a library beside it that it does not name, fails to
# compile.

# The sources of a folder (recursively), leaving out qml/ folders.
function(tavelin_collect_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
    ${dir}/*.cpp ${dir}/*.h)
  list(FILTER found EXCLUDE REGEX "/qml/")
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Makes the include view `name` showing the given project folders under their
# own paths (so "app/core/clock.h" is found through a view that lists
# app/core) and returns its folder in `out`. Made anew at every configure, so
# a folder taken off the list is gone from the view.
function(tavelin_make_include_view out name)
  set(view ${CMAKE_BINARY_DIR}/include-views/${name})
  file(REMOVE_RECURSE ${view})
  foreach(dir ${ARGN})
    get_filename_component(parent ${view}/${dir} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${dir} ${view}/${dir} SYMBOLIC)
  endforeach()
  set(${out} ${view} PARENT_SCOPE)
endfunction()

# Gives a target the include view of the given project folders.
function(tavelin_include_view target scope)
  tavelin_make_include_view(view ${target} ${ARGN})
  target_include_directories(${target} ${scope} ${view})
endfunction()

# A static layer under platform/: every source of the folder, using only the
# basics and the libraries named after the layer's name.
function(tavelin_platform_layer name)
  tavelin_collect_sources(srcs ${CMAKE_CURRENT_SOURCE_DIR})
  add_library(tavelin-platform-${name} STATIC ${srcs})
  target_link_libraries(tavelin-platform-${name} PUBLIC tavelin-core ${ARGN})
  file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  tavelin_include_view(tavelin-platform-${name} PUBLIC ${dir})
  set_property(GLOBAL APPEND PROPERTY TAVELIN_PLATFORM_LAYERS tavelin-platform-${name})
endfunction()

# One library of app/ (a folder directly under it): the folder's sources, as
# a static library that libtavelin-app takes whole. LINKS names the libraries
# of app/ it uses, each of which must have been added before it (app/
# CMakeLists.txt adds the folders bottom up), so the floors cannot loop. Its
# include view shows its own folder and the folders of what it links,
# directly or through others; an include of any other library of app/ does
# not compile. With QML_URI it is also that QML module: the files of its
# qml/ folders and its C++ types marked QML_ELEMENT.
function(tavelin_library name)
  cmake_parse_arguments(arg "" "QML_URI" "LINKS" ${ARGN})
  set(target tavelin-${name})
  set(folders app/${name})
  set(qml_modules "")
  foreach(lib ${arg_LINKS})
    if(NOT TARGET tavelin-${lib})
      message(FATAL_ERROR "${target} links ${lib}, which is not a library below it: "
        "a library links only libraries that app/CMakeLists.txt adds before it")
    endif()
    get_target_property(lib_folders tavelin-${lib} TAVELIN_FOLDERS)
    list(APPEND folders ${lib_folders})
  endforeach()
  list(REMOVE_DUPLICATES folders)

  tavelin_collect_sources(srcs ${CMAKE_CURRENT_SOURCE_DIR})
  add_library(${target} STATIC ${srcs})
  get_property(layers GLOBAL PROPERTY TAVELIN_PLATFORM_LAYERS)
  target_link_libraries(${target} PUBLIC tavelin_deps tavelin-core ${layers})
  # Whole, here as in libtavelin-app: every mention of a library carries the
  # same link feature, so each one is linked once.
  foreach(lib ${arg_LINKS})
    target_link_libraries(${target} PUBLIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,tavelin-${lib}>")
  endforeach()
  set_target_properties(${target} PROPERTIES TAVELIN_FOLDERS "${folders}")
  tavelin_include_view(${target} PRIVATE ${folders})
  set_property(GLOBAL APPEND PROPERTY TAVELIN_APP_LIBRARIES ${target})

  file(GLOB_RECURSE qml_files CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*.qml)
  list(FILTER qml_files INCLUDE REGEX "(^|/)qml/[^/]+\\.qml$")
  # The generated type registration includes each C++ type's header by its
  # bare name: it sees the folders of the headers that declare QML types.
  set(qml_type_dirs "")
  foreach(source ${srcs})
    if(source MATCHES "\\.h$")
      file(STRINGS ${source} qml_macros REGEX "^[ \t]*QML_(ELEMENT|NAMED_ELEMENT|SINGLETON|UNCREATABLE|ANONYMOUS)")
      if(qml_macros)
        get_filename_component(dir ${source} DIRECTORY)
        list(APPEND qml_type_dirs ${dir})
      endif()
    endif()
  endforeach()
  if(NOT arg_QML_URI)
    if(qml_files OR qml_type_dirs)
      message(FATAL_ERROR "${target} has QML files or QML types: give it a QML_URI")
    endif()
    return()
  endif()
  foreach(file ${qml_files})
    # A QML file whose first line is "pragma Singleton" is a singleton type.
    file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/${file} first_line LIMIT_COUNT 1)
    if(first_line STREQUAL "pragma Singleton")
      set_source_files_properties(${file} PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
    endif()
  endforeach()
  # No plugin: the module's types register when the library is loaded, and
  # its files come from the library's resources.
  qt_add_qml_module(${target}
    URI ${arg_QML_URI}
    VERSION 1.0
    RESOURCE_PREFIX /qt/qml
    NO_PLUGIN
    QML_FILES ${qml_files})
  list(REMOVE_DUPLICATES qml_type_dirs)
  target_include_directories(${target} PRIVATE ${qml_type_dirs})
endfunction()

# One test executable for one folder under tests/. A folder with its own
# main.cpp keeps it (for example to create a QGuiApplication); the others get
# the shared one of tests/support. Tests see the whole tree.
function(tavelin_test_suite name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(tavelin_${name}_tests ${srcs})
  set(main_lib tavelin-test-main)
  foreach(s ${srcs})
    if(s MATCHES "/main\\.cpp$")
      set(main_lib "")
    endif()
  endforeach()
  target_link_libraries(tavelin_${name}_tests PRIVATE tavelin-test-support ${main_lib} ${ARGN})
  # Tests run in the build folder, where the source paths the compiler
  # recorded (__FILE__, relative to it) lead to the tests' QML and data files.
  gtest_discover_tests(tavelin_${name}_tests DISCOVERY_TIMEOUT 60 WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  # The environment is set after discovery: a list given through
  # gtest_discover_tests' PROPERTIES loses every entry after the first. The
  # Qt platform is offscreen unless ctest runs with TAVELIN_TEST_QPA set (the
  # screen tests' pass under Xvfb sets it to xcb and keeps screenshots).
  # Each test carries the name of its folder as a label (ctest -L/-LE).
  set(env_file ${CMAKE_CURRENT_BINARY_DIR}/tavelin_${name}_tests_env.cmake)
  file(WRITE ${env_file}
    "set(qpa offscreen)\n"
    "if(DEFINED ENV{TAVELIN_TEST_QPA})\n"
    "  set(qpa \$ENV{TAVELIN_TEST_QPA})\n"
    "endif()\n"
    "if(tavelin_${name}_tests_TESTS)\n"
    "  set_tests_properties(\${tavelin_${name}_tests_TESTS} PROPERTIES ENVIRONMENT\n"
    "    \"QT_QPA_PLATFORM=\${qpa};TAVELIN_SHARED_DIR=${PROJECT_SOURCE_DIR}/../shared;TAVELIN_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp\"\n"
    "    LABELS ${name})\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
endfunction()
