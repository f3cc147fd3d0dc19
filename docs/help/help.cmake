# pelorin_add_help(<target> <output directory>): compiles the help sources of this folder
# into <output directory>/Pelorin.chm with Free Pascal's chmcmd. The sources are UTF-8; the
# project and contents files are turned into code page 950 first, since the help viewer
# reads them in the language's code page.
set(PELORIN_HELP_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})

function(pelorin_add_help target outputDir)
  find_program(PELORIN_CHMCMD chmcmd REQUIRED)
  find_program(PELORIN_ICONV iconv REQUIRED)
  file(GLOB helpSources CONFIGURE_DEPENDS
    ${PELORIN_HELP_SOURCE_DIR}/*.html ${PELORIN_HELP_SOURCE_DIR}/*.css
    ${PELORIN_HELP_SOURCE_DIR}/*.hhp ${PELORIN_HELP_SOURCE_DIR}/*.hhc)
  set(stage ${CMAKE_CURRENT_BINARY_DIR}/help-stage)
  add_custom_command(
    OUTPUT ${outputDir}/Pelorin.chm
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
    COMMAND ${CMAKE_COMMAND} -E copy ${helpSources} ${stage}
    COMMAND ${PELORIN_ICONV} -f UTF-8 -t CP950 -o ${stage}/pelorin.hhp
            ${PELORIN_HELP_SOURCE_DIR}/pelorin.hhp
    COMMAND ${PELORIN_ICONV} -f UTF-8 -t CP950 -o ${stage}/pelorin.hhc
            ${PELORIN_HELP_SOURCE_DIR}/pelorin.hhc
    COMMAND ${CMAKE_COMMAND} -E chdir ${stage} ${PELORIN_CHMCMD} --verbosity 0 pelorin.hhp
    COMMAND ${CMAKE_COMMAND} -E copy ${stage}/Pelorin.chm ${outputDir}/Pelorin.chm
    DEPENDS ${helpSources}
    COMMENT "Compiling the help file Pelorin.chm"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${outputDir}/Pelorin.chm)
endfunction()
