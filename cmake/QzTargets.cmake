# Precompiled headers: the standard library (and for Qt targets the common Qt headers) are parsed
# once per target instead of once per file. Only targets with several sources get one; the tests
# share two (plain and window tests), built by tests/CMakeLists.txt through qz_test_pch.
option(QZ_PCH "Precompiled headers for the larger targets and the tests" ON)
set(QZ_PCH_MIN_SOURCES 6)
set(QZ_PCH_STD <algorithm> <array> <atomic> <chrono> <cstdint> <cstring> <filesystem> <fstream>
    <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string> <string_view>
    <unordered_map> <utility> <variant> <vector>)
set(QZ_PCH_QT <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QTimer>
    <QtCore/QVariant> <QtGui/QFont> <QtGui/QImage> <QtGui/QPainter> <QtWidgets/QApplication>
    <QtWidgets/QCheckBox> <QtWidgets/QComboBox> <QtWidgets/QDialog> <QtWidgets/QLabel>
    <QtWidgets/QLineEdit> <QtWidgets/QMainWindow> <QtWidgets/QMessageBox> <QtWidgets/QPushButton>
    <QtWidgets/QTableWidget> <QtWidgets/QWidget>)
set(QZ_PCH_TEST <gtest/gtest.h> <gmock/gmock.h>)

# Gives a library target the precompiled header that fits it (Qt headers only where it links Qt
# Widgets itself).
function(qz_target_pch target libs srcs)
  if(NOT QZ_PCH)
    return()
  endif()
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  list(LENGTH srcs count)
  if(count LESS QZ_PCH_MIN_SOURCES)
    return()
  endif()
  set(headers ${QZ_PCH_STD})
  if("Qt6::Widgets" IN_LIST libs)
    list(APPEND headers ${QZ_PCH_QT})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# qz_test_pch(<kind> <support library>): the precompiled header every test of one kind (unit or gui)
# reuses. Its carrier is a test program of its own (an empty source on the support library's main),
# so the header is built with exactly the flags of the tests.
function(qz_test_pch kind support)
  if(NOT QZ_PCH)
    return()
  endif()
  set(empty ${CMAKE_CURRENT_BINARY_DIR}/qz_pch_${kind}.cpp)
  if(NOT EXISTS ${empty})
    file(WRITE ${empty} "// Carries the tests' precompiled header.\n")
  endif()
  add_executable(qz_pch_${kind} ${empty})
  set_target_properties(qz_pch_${kind} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  target_link_libraries(qz_pch_${kind} PRIVATE ${support})
  target_compile_options(qz_pch_${kind} PRIVATE ${QZ_TEST_OPTIONS})
  set(headers ${QZ_PCH_STD} ${QZ_PCH_TEST})
  if(kind STREQUAL "gui")
    list(APPEND headers ${QZ_PCH_QT})
  endif()
  target_precompile_headers(qz_pch_${kind} PRIVATE ${headers})
endfunction()

# Test code is compiled without optimisation: it only drives the (optimised) libraries, and its many
# expanded assertions take several times longer to optimise than to parse. Every test is position
# independent code the same way (Qt asks -fPIC of what links it), so all of them can use the shared
# precompiled headers.
set(QZ_TEST_OPTIONS -O0 -fPIC)

# qz_library(<target> [QT] LIBS <deps...>)
# One library target per folder: every .cpp below the folder that calls it belongs to the target.
# New files are picked up at the next build (CONFIGURE_DEPENDS), so adding a unit never means editing a list.
function(qz_library target)
  cmake_parse_arguments(ARG "SHARED" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/CMakeFiles/")
  if(NOT srcs)
    # A folder whose units have not landed yet: an empty target others can already link.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    if(ARG_LIBS)
      target_link_libraries(${target} INTERFACE ${ARG_LIBS})
    endif()
    return()
  endif()
  if(ARG_SHARED)
    add_library(${target} SHARED ${srcs})
  else()
    add_library(${target} STATIC ${srcs})
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_LIBS)
    target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  endif()
  qz_target_pch(${target} "${ARG_LIBS}" "${srcs}")
endfunction()

# qz_program(<target> LIBS <deps...>): a thin program whose sources are the .cpp files of its folder.
function(qz_program target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${target} ${srcs})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
endfunction()

# The tests of one program are compiled eight files to a unit: parsing the test framework, the
# standard library and this project's headers once for eight files instead of once a file halves
# the tests' build. A test file whose file-local helpers (in an unnamed namespace) share a name
# with another file's of its target cannot share a unit with it: it is named in
# QZ_TEST_UNITY_SKIP (tests/CMakeLists.txt) and compiled on its own.
option(QZ_TEST_UNITY "Compile the tests of one program several files to a unit" ON)
set(QZ_TEST_UNITY_BATCH 8 CACHE STRING "Test files to a unit (0: all of a program's in one, which shows every clash)")

# qz_gtest(<name> LABEL unit|io|gui SOURCES <files...> LIBS <deps...>)
# One test executable; its tests are registered with CTest one by one when ctest runs.
function(qz_gtest name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(QZ_DEV_TOLERANT)
    # Work-in-progress trees: a test file named before it is written is left out, not fatal.
    set(present "")
    foreach(src ${ARG_SOURCES})
      if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${src} OR IS_ABSOLUTE ${src})
        list(APPEND present ${src})
      endif()
    endforeach()
    set(ARG_SOURCES ${present})
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  if(ARG_LABEL STREQUAL "gui")
    target_link_libraries(${name} PRIVATE qz_testsupport_gui ${ARG_LIBS})
  else()
    target_link_libraries(${name} PRIVATE qz_testsupport ${ARG_LIBS})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_options(${name} PRIVATE ${QZ_TEST_OPTIONS})
  set(kind unit)
  if(ARG_LABEL STREQUAL "gui")
    set(kind gui)
  endif()
  if(TARGET qz_pch_${kind})
    target_precompile_headers(${name} REUSE_FROM qz_pch_${kind})
  endif()
  if(QZ_TEST_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QZ_TEST_UNITY_BATCH})
    # Sources of this folder whose helpers share a name with another test file's: each is compiled
    # on its own (a source property, so it holds for sources a target gets later too).
    foreach(skip ${QZ_TEST_UNITY_SKIP})
      if(EXISTS ${PROJECT_SOURCE_DIR}/tests/${skip})
        set_source_files_properties(${PROJECT_SOURCE_DIR}/tests/${skip} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 300
    ENVIRONMENT "QZ_BIN_DIR=${CMAKE_BINARY_DIR}/bin;QT_QPA_PLATFORM=offscreen")
endfunction()

# Adds every direct child folder that has a CMakeLists.txt, so a new folder needs no edit here.
function(qz_add_subdirs)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
