# Helpers that keep each folder's CMakeLists.txt to a line or two.

# The sources of a folder (recursively), leaving out qml/ folders.
function(tavelin_collect_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
    ${dir}/*.cpp ${dir}/*.h)
  list(FILTER found EXCLUDE REGEX "/qml/")
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# A static layer under platform/: every source of the folder, linked into App.
function(tavelin_platform_layer name)
  tavelin_collect_sources(srcs ${CMAKE_CURRENT_SOURCE_DIR})
  add_library(tavelin-platform-${name} STATIC ${srcs})
  target_link_libraries(tavelin-platform-${name} PUBLIC tavelin_deps ${ARGN})
  set_property(GLOBAL APPEND PROPERTY TAVELIN_PLATFORM_LAYERS tavelin-platform-${name})
endfunction()

# One test executable for one folder under tests/. A folder with its own
# main.cpp keeps it (for example to create a QGuiApplication); the others get
# the shared one of tests/support.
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
  gtest_discover_tests(tavelin_${name}_tests DISCOVERY_TIMEOUT 60)
  # The environment is set after discovery: a list given through
  # gtest_discover_tests' PROPERTIES loses every entry after the first.
  set(env_file ${CMAKE_CURRENT_BINARY_DIR}/tavelin_${name}_tests_env.cmake)
  file(WRITE ${env_file}
    "if(tavelin_${name}_tests_TESTS)\n"
    "  set_tests_properties(\${tavelin_${name}_tests_TESTS} PROPERTIES ENVIRONMENT\n"
    "    \"QT_QPA_PLATFORM=offscreen;TAVELIN_SHARED_DIR=${PROJECT_SOURCE_DIR}/../shared\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
endfunction()
