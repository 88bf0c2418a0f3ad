# Install step: one desktop entry whose Exec (and TryExec, where it has one) names the installed
# program by its absolute path; a login entry of the same name then starts that program too
# (InstallLoginEntry.cmake). Inputs: wendlow_entry_source (the entry, its Exec naming the bare
# program), wendlow_entry_program (the program's file name), wendlow_entry_bindir and
# wendlow_entry_destination (relative to the prefix unless absolute), wendlow_entry_staging (where
# the written entry waits to be copied).
get_filename_component(wendlow_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
if(IS_ABSOLUTE "${wendlow_entry_bindir}")
  set(wendlow_path "${wendlow_entry_bindir}/${wendlow_entry_program}")
else()
  set(wendlow_path "${wendlow_prefix}/${wendlow_entry_bindir}/${wendlow_entry_program}")
endif()
if(NOT IS_ABSOLUTE "${wendlow_entry_destination}")
  set(wendlow_entry_destination "${wendlow_prefix}/${wendlow_entry_destination}")
endif()

# Exec: quoted by the Desktop Entry rules where the path holds a reserved character, "%" doubled,
# then every backslash escaped once more as the file's strings are.
set(wendlow_exec "${wendlow_path}")
if(wendlow_exec MATCHES "[ \"'\\\\><~|&;$*?#()`]")
  string(REPLACE "\\" "\\\\" wendlow_exec "${wendlow_exec}")
  string(REPLACE "\"" "\\\"" wendlow_exec "${wendlow_exec}")
  string(REPLACE "`" "\\`" wendlow_exec "${wendlow_exec}")
  string(REPLACE "$" "\\$" wendlow_exec "${wendlow_exec}")
  set(wendlow_exec "\"${wendlow_exec}\"")
endif()
string(REPLACE "%" "%%" wendlow_exec "${wendlow_exec}")
string(REPLACE "\\" "\\\\" wendlow_exec "${wendlow_exec}")
# TryExec is a plain string.
string(REPLACE "\\" "\\\\" wendlow_try_exec "${wendlow_path}")

file(READ "${wendlow_entry_source}" wendlow_entry)
# The values go in by plain replacement: a regular expression's replacement would take their
# backslashes for its own.
string(REGEX MATCH "(^|\n)Exec=${wendlow_entry_program}([ \n])" wendlow_line "${wendlow_entry}")
if(NOT wendlow_line)
  message(FATAL_ERROR "${wendlow_entry_source}: its Exec does not start with ${wendlow_entry_program}")
endif()
string(REPLACE "${wendlow_line}" "${CMAKE_MATCH_1}Exec=${wendlow_exec}${CMAKE_MATCH_2}" wendlow_entry "${wendlow_entry}")
string(REGEX MATCH "(^|\n)TryExec=${wendlow_entry_program}\n" wendlow_line "${wendlow_entry}")
if(wendlow_line)
  string(REPLACE "${wendlow_line}" "${CMAKE_MATCH_1}TryExec=${wendlow_try_exec}\n" wendlow_entry "${wendlow_entry}")
endif()
file(WRITE "${wendlow_entry_staging}" "${wendlow_entry}")
file(INSTALL "${wendlow_entry_staging}" DESTINATION "${wendlow_entry_destination}")

get_filename_component(wendlow_entry_name "${wendlow_entry_staging}" NAME)
include("${CMAKE_CURRENT_LIST_DIR}/InstallLoginEntry.cmake")
