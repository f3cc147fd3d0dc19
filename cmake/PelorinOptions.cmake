# Compiler settings shared by every target of the project: warnings as errors everywhere,
# sanitizers for the native test build, a static C++ runtime for Windows programs.

add_library(pelorin_options INTERFACE)
target_compile_options(pelorin_options INTERFACE -Wall -Wextra -Werror -Wnon-virtual-dtor -Wformat -Werror=format-security)

# GCC 12 at -O3 reports an overlapping copy inside libstdc++'s own `"," + std::string` and the
# like (-Wrestrict; wrong, and gone in GCC 13): the optimised native build would stop on it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(pelorin_options INTERFACE $<$<CONFIG:Release>:-Wno-restrict>)
endif()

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

# Release builds of the programs we ship: the .exe is stripped, its debug information goes to
# <name>.debug beside it, and a debug link in the .exe lets a debugger find it again.
option(PELORIN_SPLIT_DEBUG "Strip the shipped programs into <name>.debug files" OFF)

# pelorin_split_debug(<target>): does the above after every link of <target> when the option is on.
function(pelorin_split_debug target)
  if(NOT PELORIN_SPLIT_DEBUG)
    return()
  endif()
  if(NOT CMAKE_OBJCOPY OR NOT CMAKE_STRIP)
    message(FATAL_ERROR "PELORIN_SPLIT_DEBUG needs objcopy and strip for this compiler")
  endif()
  set(program $<TARGET_FILE:${target}>)
  set(debug $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.debug)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${program} ${debug}
    COMMAND ${CMAKE_STRIP} --strip-all ${program}
    COMMAND ${CMAKE_COMMAND} -E chdir $<TARGET_FILE_DIR:${target}>
            ${CMAKE_OBJCOPY} --add-gnu-debuglink=$<TARGET_FILE_BASE_NAME:${target}>.debug ${program}
    COMMENT "Splitting the debug information of ${target}"
    VERBATIM)
endfunction()
