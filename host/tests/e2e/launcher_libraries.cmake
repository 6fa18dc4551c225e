# A later launch runs the launcher alone, so what the executable loads is what every later launch
# pays for: GLib/GIO and the C library, as a plain GIO program, and nothing of the C++ runtime,
# GTK or WebKit. Run as: cmake -DPROGRAM=<executable> -P launcher_libraries.cmake
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE loaded RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ldd could not read ${PROGRAM}")
endif()
foreach(library libstdc\\+\\+ libgcc_s libgtk libgdk libwebkit2gtk libjavascriptcore libsoup libbrotli libcrypto)
  if(loaded MATCHES "${library}")
    message(FATAL_ERROR "${PROGRAM} loads ${library}, which a later launch never needs:\n${loaded}")
  endif()
endforeach()
if(NOT loaded MATCHES "libgio-2.0")
  message(FATAL_ERROR "${PROGRAM} does not load GIO, which owns the application name:\n${loaded}")
endif()
