# Compiler settings shared by every target of the project: warnings as errors everywhere,
# sanitizers for the native test build, a static C++ runtime for Windows programs.

add_library(pelorin_options INTERFACE)
target_compile_options(pelorin_options INTERFACE -Wall -Wextra -Werror -Wnon-virtual-dtor -Wformat -Werror=format-security)

if(WIN32)
  target_compile_definitions(pelorin_options INTERFACE
    UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0601 WINVER=0x0601)
  # The .exe must run alone on a Windows machine: no libstdc++/libgcc/winpthread DLLs.
  target_link_options(pelorin_options INTERFACE -static -static-libgcc -static-libstdc++)
endif()

if(PELORIN_SANITIZE)
  target_compile_options(pelorin_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(pelorin_options INTERFACE -fsanitize=address,undefined)
endif()

# pelorin_target_defaults(<target>) applies the options above to one of our targets.
function(pelorin_target_defaults target)
  target_link_libraries(${target} PRIVATE pelorin_options)
endfunction()
