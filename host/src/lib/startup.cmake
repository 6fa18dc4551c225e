# Start-up and the program. The executable links GLib/GIO and the GTK-free configuration only:
# it owns the application name, and a later launch forwards from it without loading GTK or
# WebKit. The first instance loads the shell module (kelvoran_shell_module, run.cpp with the
# shell) from beside the executable.
add_executable(kelvoran ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_include_directories(kelvoran PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(kelvoran PRIVATE kelvoran_launcher kelvoran_config)
# The program lands where the start and test scripts look for it: build/kelvoran.
set_target_properties(kelvoran PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(kelvoran kelvoran_shell_module)
