# Start-up and the program. The executable is the launcher alone: it links GLib/GIO, no GTK, no
# WebKit and no C++ runtime (the launcher uses none), so a later launch forwards from it as fast as
# a plain GIO program. The first instance loads the shell module (kelvoran_shell_module: run.cpp
# with the shell, the host and the embedded configuration) from beside the executable.
add_executable(kelvoran ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_include_directories(kelvoran PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(kelvoran PRIVATE kelvoran_launcher)
target_compile_options(kelvoran PRIVATE -fno-exceptions -fno-rtti)
# The compiler driver names the C++ runtime on every C++ link; unused, it is then left out.
target_link_options(kelvoran PRIVATE -Wl,--as-needed)
# The program lands where the start and test scripts look for it: build/kelvoran.
set_target_properties(kelvoran PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(kelvoran kelvoran_shell_module)
