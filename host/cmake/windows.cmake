# Dependencies of the Windows cross build (toolchain: cmake/mingw-w64.cmake).
if(KELVORAN_BUILD_SHELL)
  message(FATAL_ERROR "The shell is not built for Windows: configure with -DKELVORAN_BUILD_SHELL=OFF")
endif()
set(KELVORAN_BUILD_BENCHMARKS OFF CACHE BOOL "" FORCE)

# GoogleTest from its Debian source package, built with the cross compiler.
set(KELVORAN_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${KELVORAN_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
foreach(target gtest gmock gtest_main gmock_main)
  # GoogleTest's own sources do not build warning-free with -Werror under mingw.
  target_compile_options(${target} PRIVATE -w)
  if(NOT TARGET GTest::${target})
    add_library(GTest::${target} ALIAS ${target})
  endif()
endforeach()

# nlohmann-json is header-only: expose its folder alone, never the build machine's /usr/include.
find_path(KELVORAN_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if(NOT KELVORAN_NLOHMANN_INCLUDE)
  message(FATAL_ERROR "nlohmann/json.hpp not found (Debian package nlohmann-json3-dev)")
endif()
set(nlohmann_shim ${CMAKE_BINARY_DIR}/nlohmann-include)
file(MAKE_DIRECTORY ${nlohmann_shim})
file(CREATE_LINK ${KELVORAN_NLOHMANN_INCLUDE}/nlohmann ${nlohmann_shim}/nlohmann SYMBOLIC)
add_library(kelvoran_nlohmann_json INTERFACE)
target_include_directories(kelvoran_nlohmann_json SYSTEM INTERFACE ${nlohmann_shim})
add_library(nlohmann_json::nlohmann_json ALIAS kelvoran_nlohmann_json)

# GCC 12 reports impossible memcpy overlaps inside libstdc++'s string code when it inlines it for
# this target (-Wrestrict false positives); they are not in this project's code.
add_compile_options(-Wno-restrict)

# The shell's interface that the host's rules use (command requests and replies) and the task
# runtime of src/shell/common; src/shell/glib, gtk and web_extension belong to the Linux shell.
function(kelvoran_windows_shell_api)
  set(shell ${PROJECT_SOURCE_DIR}/src/shell)
  add_library(kelvoran_shell_api STATIC ${shell}/command.cpp ${shell}/common/task_runtime.cpp)
  target_include_directories(kelvoran_shell_api PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(kelvoran_shell_api PUBLIC kelvoran_files nlohmann_json::nlohmann_json Threads::Threads)
endfunction()
