# What the Windows build needs beside Qt and has to build itself where the
# toolchain offers no binary (Debian's MinGW-w64): GoogleTest and libxlsxwriter,
# each from source. Included by the top-level CMakeLists.txt when WIN32.

# GoogleTest from a source tree: Debian's googletest package installs one at
# /usr/src/googletest. A GoogleTest the toolchain finds is used as it is.
if(ORVEX_BUILD_TESTS AND NOT TARGET GTest::gtest)
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    set(ORVEX_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's source tree")
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${ORVEX_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest
                     EXCLUDE_FROM_ALL SYSTEM)
    if(NOT TARGET GTest::gtest)
      add_library(GTest::gtest ALIAS gtest)
    endif()
  endif()
endif()

# libxlsxwriter, for the export where Excel is missing: from a source tree
# (Debian's source package libxlsxwriter, unpacked) named by
# ORVEX_XLSXWRITER_SOURCE_DIR, with its bundled minizip and MinGW's zlib.
# Without one, the Windows export needs Excel.
set(ORVEX_XLSXWRITER_SOURCE_DIR "" CACHE PATH "libxlsxwriter's source tree")
if(ORVEX_XLSXWRITER_SOURCE_DIR AND NOT TARGET orvex_xlsxwriter)
  # zlib linked in, so that the programs need no zlib1.dll beside them.
  set(ZLIB_USE_STATIC_LIBS ON)
  find_package(ZLIB REQUIRED)
  set(xlsx ${ORVEX_XLSXWRITER_SOURCE_DIR})
  add_library(orvex_xlsxwriter STATIC
    ${xlsx}/src/app.c ${xlsx}/src/chart.c ${xlsx}/src/chartsheet.c ${xlsx}/src/comment.c
    ${xlsx}/src/content_types.c ${xlsx}/src/core.c ${xlsx}/src/custom.c ${xlsx}/src/drawing.c
    ${xlsx}/src/format.c ${xlsx}/src/hash_table.c ${xlsx}/src/metadata.c ${xlsx}/src/packager.c
    ${xlsx}/src/relationships.c ${xlsx}/src/shared_strings.c ${xlsx}/src/styles.c
    ${xlsx}/src/table.c ${xlsx}/src/theme.c ${xlsx}/src/utility.c ${xlsx}/src/vml.c
    ${xlsx}/src/workbook.c ${xlsx}/src/worksheet.c ${xlsx}/src/xmlwriter.c
    ${xlsx}/third_party/minizip/ioapi.c ${xlsx}/third_party/minizip/zip.c
    ${xlsx}/third_party/minizip/iowin32.c
    ${xlsx}/third_party/tmpfileplus/tmpfileplus.c
    ${xlsx}/third_party/md5/md5.c)
  target_include_directories(orvex_xlsxwriter SYSTEM PUBLIC ${xlsx}/include)
  target_compile_definitions(orvex_xlsxwriter PRIVATE NOCRYPT NOUNCRYPT USE_FILE32API)
  # Third-party code: its own warnings are not ours to fix.
  target_compile_options(orvex_xlsxwriter PRIVATE -w)
  target_link_libraries(orvex_xlsxwriter PUBLIC ZLIB::ZLIB)
endif()
