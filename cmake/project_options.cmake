# Compiler settings shared by every target of the project.
add_library(inv_options INTERFACE)
target_include_directories(inv_options INTERFACE ${CMAKE_SOURCE_DIR})
target_compile_options(inv_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wimplicit-fallthrough)
if(INV_WERROR)
  target_compile_options(inv_options INTERFACE -Werror)
endif()
if(INV_SANITIZE)
  target_compile_options(inv_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined)
  target_link_options(inv_options INTERFACE -fsanitize=address,undefined)
endif()
if(INV_FUZZ)
  # Instrument every library for coverage; the fuzz targets link the fuzzer runtime themselves.
  target_compile_options(inv_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined)
  target_link_options(inv_options INTERFACE -fsanitize=address,undefined)
endif()

# inv_add_layer(NAME DEPS...): one static library per platform layer, built from
# every source file of platform/NAME.
function(inv_add_layer name)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/${name}/*.cpp)
  if(_srcs)
    add_library(platform_${name} STATIC ${_srcs})
    target_link_libraries(platform_${name} PUBLIC inv_options ${ARGN})
  else()
    add_library(platform_${name} INTERFACE)
    target_link_libraries(platform_${name} INTERFACE inv_options ${ARGN})
  endif()
endfunction()

# inv_add_test_dir(DIR NAME LIBS...): one GoogleTest binary from every *.cpp in DIR.
function(inv_add_test_dir dir name)
  file(GLOB _srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} test_support GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${name}")
endfunction()
