# Start-up and the program.
add_executable(kelvoran
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run.cpp
)
target_include_directories(kelvoran PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(kelvoran PRIVATE kelvoran_shell kelvoran_lifecycle kelvoran_host kelvoran_config)
# The program lands where the start and test scripts look for it: build/kelvoran.
set_target_properties(kelvoran PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
