# Shared build settings for our own targets.

function(tavlo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(TAVLO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A static library of ours: sources relative to the calling folder, headers found from the root.
function(tavlo_add_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PUBLIC QT_NO_CAST_FROM_BYTEARRAY QT_NO_URL_CAST_FROM_STRING)
  tavlo_warnings(${name})
endfunction()

# An executable of ours; it carries the program version in its version section.
function(tavlo_add_executable name)
  add_executable(${name} ${ARGN} ${PROJECT_SOURCE_DIR}/platform/VersionResource.cpp)
  target_compile_definitions(${name} PRIVATE
    TAVLO_FILE_VERSION="${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${PROJECT_VERSION_TWEAK}")
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  tavlo_warnings(${name})
endfunction()

# Every test_<unit>.cpp in the calling folder and its sub-folders (FLAT: the folder alone)
# becomes one GoogleTest executable.
# The headers nearly every test includes, compiled once per test folder.
set(TAVLO_TEST_PCH_HEADERS <gtest/gtest.h> <QApplication> <QDir> <QFile> <QFileInfo> <QKeyEvent>
    <QTabWidget> <QPushButton> <QListWidget> <QComboBox> <QJsonArray> <QJsonDocument> <QJsonObject>
    <QCheckBox> <QAction> <QProcess> <QLineEdit> <QLabel> <QMenu> <QRegularExpression> <QTimer>
    <functional> <memory> <string> <vector> <map>)

function(tavlo_add_test_folder prefix)
  cmake_parse_arguments(ARG "FLAT" "" "LIBS" ${ARGN})
  if(ARG_FLAT)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  endif()
  set(pch_owner "")
  foreach(src ${sources})
    get_filename_component(unit ${src} NAME_WE)
    set(target ${prefix}_${unit})
    tavlo_add_executable(${target} ${src})
    # The tests of a folder are built with the same flags, so they share one precompiled set of
    # those headers; the small generated sources would only pay for loading it.
    set_source_files_properties(${PROJECT_SOURCE_DIR}/platform/VersionResource.cpp
      ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    if(pch_owner)
      target_precompile_headers(${target} REUSE_FROM ${pch_owner})
    else()
      target_precompile_headers(${target} PRIVATE ${TAVLO_TEST_PCH_HEADERS})
      set(pch_owner ${target})
    endif()
    # Test code needs no -O2 (it compiles a third faster at -O1); the product code it drives
    # comes from the libraries, built as shipped.
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} tavlo_testsupport GTest::gtest GTest::gtest_main)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES
      ENVIRONMENT "LC_ALL=C.UTF-8;QT_QPA_PLATFORM=offscreen;TAVLO_SOURCE_DIR=${PROJECT_SOURCE_DIR};TAVLO_BUILD_DATA_DIR=${TAVLO_BUILD_DATA_DIR}"
      TIMEOUT 300)
  endforeach()
endfunction()

# Tests that create or drop databases on the one test MariaDB, and those that search all of its
# databases, take turns: a database dropped between being listed and being entered would fail a
# search that nothing in the product did wrong. Called in the folder that defines the tests.
function(tavlo_mariadb_database_tests)
  set_tests_properties(${ARGN} PROPERTIES RESOURCE_LOCK mariadb-databases)
endfunction()
