include(GoogleTest)

# grendix_add_test_suite(NAME <name> LIBS <targets...> [LABELS <labels...>] [QT])
# One test executable made of every *_test.cpp in the calling folder. QT suites run on the
# offscreen platform and are left out when the windows are not built.
function(grendix_add_test_suite)
  cmake_parse_arguments(ARG "QT" "NAME" "LIBS;LABELS;SOURCES" ${ARGN})
  if(ARG_QT AND NOT GRENDIX_BUILD_GUI)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  add_executable(${ARG_NAME} ${sources} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${ARG_NAME} PRIVATE
    GRENDIX_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    GRENDIX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(env "")
  set(labels ${ARG_LABELS})
  if(ARG_QT)
    set(env "QT_QPA_PLATFORM=offscreen")
    list(APPEND labels gui)
  else()
    list(APPEND labels qtfree)
  endif()
  if(GRENDIX_SANITIZE)
    list(APPEND env "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp")
  endif()
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES
    PROPERTIES LABELS "${labels}" ENVIRONMENT "${env}")
endfunction()
