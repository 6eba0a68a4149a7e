# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack on the staged files before packing: removes the compiler's
# .comment section from the programs, which no one needs at run time.
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_DIRECTORY}/*/bin/*")
foreach(program ${programs})
  execute_process(COMMAND ${CPACK_RLC_OBJCOPY} --remove-section=.comment ${program}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot remove .comment from ${program}")
  endif()
endforeach()
