# Shared build settings: warnings, sanitizers and the helpers every package uses.
#
# The libraries, lowest first; a library links and includes only those above it in this list:
#
#   zedaz_audio              the audio engine (libFLAC, libsndfile, FFmpeg, SDL2, soxr; Qt Core only)
#   zedaz_platform           store, platform audio and video players, pickers and share (no widgets)
#   zedaz_platform_widgets   the desktop file picker and share sheet          -> zedaz_platform
#   zedaz_ui                 the UI kit                                       -> zedaz_platform
#   zedaz_media              video players                                    -> zedaz_ui
#   zedaz_music_services     the music service, no widgets (TagLib, SQLite)   -> zedaz_audio, zedaz_platform
#   zedaz_music_ui           the music screens                                -> zedaz_music_services, zedaz_media, zedaz_ui
#   zedaz_permissions        the permissions card                             -> zedaz_ui, zedaz_music_ui
#   zedaz_root               start-up and the app root (Qt DBus on Linux)     -> zedaz_music_ui, zedaz_permissions,
#                                                                                zedaz_platform_widgets
#   app (shared)             the one library the program loads               -> zedaz_root
#   zoriz_edevi_redoz_avediz the executable: starts `app`                     -> app
#
# Tests link the library they test (tests/<folder>); benchmarks link zedaz_root.

set(ZEDAZ_WARNINGS -Wall -Wextra -Winvalid-pch)

# Precompiled headers: the standard and Qt headers nearly every file includes are parsed once
# per build instead of once per file. Three headers, each made by the first target of its
# kind and reused by the others, which are compiled with the same flags:
#   core     the libraries without widgets
#   widgets  the libraries with widgets, the programs and the benchmarks
#   tests    the test executables (GoogleTest and QTest on top); every test has the same
#            flags (zedaz_test_flags), so one header serves them all
# A target's generated moc file is compiled without it where it is empty (executables), as
# loading the header costs more than the file itself.
# A file never relies on them: every file still includes what it uses, and ZEDAZ_PCH=OFF
# builds without them.
option(ZEDAZ_PCH "Precompile the standard and Qt headers" ON)
# Unity builds: a package's sources are compiled eight to a file, so the headers they share
# are read once for the eight. Names private to a source (an anonymous namespace, `static`)
# must therefore differ between the sources of one package; a clash fails the build at once.
option(ZEDAZ_UNITY "Compile each package's sources in batches" ON)
if(ZEDAZ_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # g++ takes the batch for the main file, and then warns of every type in a batched source
  # (a coroutine's frame among them) that uses that source's own anonymous namespace.
  list(APPEND ZEDAZ_WARNINGS -Wno-subobject-linkage)
endif()
set(ZEDAZ_PCH_CORE
    <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring> <functional> <memory>
    <mutex> <optional> <string> <utility> <vector>
    <QObject> <QString> <QStringList> <QList> <QHash> <QSet> <QByteArray> <QVariant> <QFile>
    <QFileInfo> <QDir> <QDebug> <QPointer> <QTimer> <QElapsedTimer> <QUrl> <QDateTime>
    <QCoro/QCoroTask>)
set(ZEDAZ_PCH_WIDGETS ${ZEDAZ_PCH_CORE}
    <QWidget> <QApplication> <QPainter> <QPainterPath> <QLabel> <QVBoxLayout> <QHBoxLayout>
    <QMouseEvent> <QKeyEvent> <QColor> <QImage> <QAbstractButton> <QListView> <QScrollBar>
    <QScrollArea> <QLineEdit>)
set(ZEDAZ_PCH_TESTS ${ZEDAZ_PCH_WIDGETS}
    <gtest/gtest.h> <QTest> <QSignalSpy> <QTemporaryDir> <QCoreApplication>)

# zedaz_pch(<target> <kind>): gives the target the precompiled header of its kind (core,
# widgets or tests), made by the first target of that kind and reused by the rest.
function(zedaz_pch target kind)
  if(NOT ZEDAZ_PCH)
    return()
  endif()
  get_property(maker GLOBAL PROPERTY ZEDAZ_PCH_MAKER_${kind})
  if(maker)
    target_precompile_headers(${target} REUSE_FROM ${maker})
  else()
    string(TOUPPER ${kind} list)
    target_precompile_headers(${target} PRIVATE ${ZEDAZ_PCH_${list}})
    set_property(GLOBAL PROPERTY ZEDAZ_PCH_MAKER_${kind} ${target})
  endif()
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "STATIC_LIBRARY")
    # Only the libraries' moc files hold anything; an executable's sources include their own.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
      TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# Links with LLVM's lld where it is installed: the test executables each link most of the
# project's static libraries with their debug information, which lld does several times faster
# than the default linker.
option(ZEDAZ_LLD "Link with lld where it is installed" ON)
find_program(ZEDAZ_LLD_PROGRAM ld.lld)
if(ZEDAZ_LLD AND ZEDAZ_LLD_PROGRAM AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_link_options(-fuse-ld=lld)
endif()

if(ZEDAZ_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(ZEDAZ_HARDEN AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT WIN32)
  # The hardening Debian builds its packages with (dpkg-buildflags): the stack protector,
  # fortified C library calls (where the code is optimised), format-string checks, and
  # relocations made read-only and bound at start.
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security
                      $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()

# zedaz_package(<name> [LIBS ...] [PRIVATE_LIBS ...] [PCH core|widgets]): one static library
# from every .cpp below the package's src/ folder; headers are included as "<package>/src/..." relative paths
# through the package folder itself. A file named *_windows.cpp or *_unix.cpp holds one
# platform's half of a class and builds on that platform only. LIBS are what the package's
# headers need; PRIVATE_LIBS only its sources (they are linked, their headers not handed on).
function(zedaz_package name)
  cmake_parse_arguments(ARG "" "DIR;PCH" "LIBS;PRIVATE_LIBS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR src)
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.h)
  # One file per platform: CMake picks *_windows.cpp on Windows and *_unix.cpp elsewhere.
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_unix\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_windows\\.cpp$")
  endif()
  if(NOT sources)
    # A package whose folder is still empty builds as an empty library.
    set(placeholder ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${placeholder} "// ${name} has no sources yet.\n")
    set(sources ${placeholder})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR})
  target_compile_options(${name} PRIVATE ${ZEDAZ_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  if(ARG_PRIVATE_LIBS)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_LIBS})
  endif()
  if(ARG_PCH)
    zedaz_pch(${name} ${ARG_PCH})
  endif()
  if(ZEDAZ_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON)
  endif()
endfunction()

# zedaz_tests(LIBS ...): every *_test.cpp in the calling folder. A *_bus_test.cpp runs on a
# private D-Bus session bus of its own.
function(zedaz_tests)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(file ${files})
    if(file MATCHES "_bus_test\\.cpp$")
      zedaz_test(${file} LIBS ${ARG_LIBS} WRAP dbus-run-session --)
    else()
      zedaz_test(${file} LIBS ${ARG_LIBS})
    endif()
  endforeach()
endfunction()

# zedaz_test(<file.cpp> LIBS ... [WRAP command...]): one GoogleTest executable per test
# file, registered with ctest under "<folder>.<name>", run through WRAP when given.
function(zedaz_test file)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS;WRAP" ${ARGN})
  get_filename_component(stem ${file} NAME_WE)
  get_filename_component(dir ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(target test_${dir}_${stem})
  add_executable(${target} ${file})
  target_compile_options(${target} PRIVATE ${ZEDAZ_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} zedaz_test_flags)
  zedaz_pch(${target} tests)
  add_test(NAME ${dir}.${stem} COMMAND ${ARG_WRAP} $<TARGET_FILE:${target}>)
  set_tests_properties(${dir}.${stem} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SDL_AUDIODRIVER=dummy;ZEDAZ_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;ASAN_OPTIONS=detect_leaks=0:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    TIMEOUT 600)
  if(ARG_LABELS)
    set_tests_properties(${dir}.${stem} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()
