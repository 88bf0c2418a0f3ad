# Install step after the desktop database is refreshed: installing never changes which program
# opens a media type. Where no mimeapps.list names a default, GIO gives a type to the first
# program that claims it, looking in the user's data folder before the system's: entries
# installed into ~/.local that claim audio and video types would take them from the player in
# /usr/share. So for each type an installed entry claims and GIO now gives to one of ours while
# another program claims it as well, the prefix's applications/mimeapps.list names that other
# program, the one GIO lists after ours, as the type's default; a type that this file names
# already is left as it is. Ours stay listed for "Open With", and a type no other program
# claims opens with ours. The defaults are what the installing user sees, so they are written
# only into a prefix inside that user's home (as ~/.local is): a system prefix's list comes
# before the desktop's own lists for every user. Nothing is asked without gio, for a prefix
# outside the home or without a home, or for a staged install (DESTDIR).
# Inputs: wendlow_applications_dir (relative to the prefix unless absolute) and
# wendlow_desktop_entries (the file names of the entries installed).
cmake_policy(VERSION 3.25)
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
find_program(wendlow_gio gio)
if(NOT wendlow_gio)
  return()
endif()
get_filename_component(wendlow_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
if(NOT IS_ABSOLUTE "${wendlow_applications_dir}")
  set(wendlow_applications_dir "${wendlow_prefix}/${wendlow_applications_dir}")
endif()
# The folder of the list inside the home, both with their links followed and compared folder
# by folder.
set(wendlow_home "$ENV{HOME}")
if(NOT IS_ABSOLUTE "${wendlow_home}")
  return()
endif()
file(REAL_PATH "${wendlow_home}" wendlow_home)
file(REAL_PATH "${wendlow_applications_dir}" wendlow_real_applications_dir)
string(FIND "${wendlow_real_applications_dir}/" "${wendlow_home}/" wendlow_at)
if(wendlow_home STREQUAL "/" OR NOT wendlow_at EQUAL 0)
  return()
endif()

set(wendlow_defaults "")
foreach(wendlow_entry IN LISTS wendlow_desktop_entries)
  set(wendlow_path "${wendlow_applications_dir}/${wendlow_entry}")
  if(NOT EXISTS "${wendlow_path}")
    continue()
  endif()
  file(STRINGS "${wendlow_path}" wendlow_line REGEX "^MimeType[ \t]*=" LIMIT_COUNT 1)
  # A list of types, each ended by ";" (which file(STRINGS) gives escaped).
  string(REGEX REPLACE "^MimeType[ \t]*=[ \t]*" "" wendlow_types "${wendlow_line}")
  string(REPLACE "\\;" ";" wendlow_types "${wendlow_types}")
  foreach(wendlow_type IN LISTS wendlow_types)
    if(wendlow_type STREQUAL "")
      continue()
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C "${wendlow_gio}" mime "${wendlow_type}"
                    OUTPUT_VARIABLE wendlow_answer ERROR_QUIET RESULT_VARIABLE wendlow_status)
    if(NOT wendlow_status EQUAL 0)
      continue()
    endif()
    # "Default application for 'audio/x-wav': <id>", then "Registered applications:" and one
    # tab-indented id a line.
    string(REGEX MATCH "(^|\n)Default application for [^\n]*: ([^\n]+)" wendlow_match "${wendlow_answer}")
    if(NOT wendlow_match OR NOT CMAKE_MATCH_2 IN_LIST wendlow_desktop_entries)
      continue()
    endif()
    string(REGEX MATCH "(^|\n)Registered applications:\n((\t[^\n]*\n)*)" wendlow_match "${wendlow_answer}")
    string(REGEX REPLACE "\t([^\n]*)\n" "\\1;" wendlow_claimants "${CMAKE_MATCH_2}")
    foreach(wendlow_claimant IN LISTS wendlow_claimants)
      if(NOT wendlow_claimant STREQUAL "" AND NOT wendlow_claimant IN_LIST wendlow_desktop_entries)
        string(APPEND wendlow_defaults "${wendlow_type}=${wendlow_claimant}\n")
        break()
      endif()
    endforeach()
  endforeach()
endforeach()
if(wendlow_defaults STREQUAL "")
  return()
endif()

# Into the list's [Default Applications] group, after its header; the rest of the file as it was.
set(wendlow_list "${wendlow_applications_dir}/mimeapps.list")
set(wendlow_content "")
if(EXISTS "${wendlow_list}")
  file(READ "${wendlow_list}" wendlow_content)
endif()
set(wendlow_group "")
string(REGEX MATCH "(^|\n)\\[Default Applications\\][ \t]*\n" wendlow_header "${wendlow_content}")
if(wendlow_header)
  string(FIND "${wendlow_content}" "${wendlow_header}" wendlow_start)
  string(LENGTH "${wendlow_header}" wendlow_length)
  math(EXPR wendlow_start "${wendlow_start} + ${wendlow_length}")
  string(SUBSTRING "${wendlow_content}" 0 ${wendlow_start} wendlow_before)
  string(SUBSTRING "${wendlow_content}" ${wendlow_start} -1 wendlow_after)
  set(wendlow_group "\n${wendlow_after}")
  string(FIND "${wendlow_group}" "\n[" wendlow_end)
  if(wendlow_end GREATER_EQUAL 0)
    string(SUBSTRING "${wendlow_group}" 0 ${wendlow_end} wendlow_group)
  endif()
else()
  if(NOT wendlow_content STREQUAL "" AND NOT wendlow_content MATCHES "\n$")
    string(APPEND wendlow_content "\n")
  endif()
  set(wendlow_before "${wendlow_content}[Default Applications]\n")
  set(wendlow_after "")
endif()
set(wendlow_added "")
string(REGEX MATCHALL "[^\n]+" wendlow_lines "${wendlow_defaults}")
foreach(wendlow_line IN LISTS wendlow_lines)
  string(REGEX REPLACE "=.*" "" wendlow_type "${wendlow_line}")
  string(REGEX REPLACE "([.+])" "\\\\\\1" wendlow_pattern "${wendlow_type}")
  if(NOT wendlow_group MATCHES "\n${wendlow_pattern}[ \t]*=")
    string(APPEND wendlow_added "${wendlow_line};\n")
  endif()
endforeach()
if(wendlow_added STREQUAL "")
  return()
endif()
message(STATUS "Keeping the programs that open media types: ${wendlow_list}")
file(WRITE "${wendlow_list}" "${wendlow_before}${wendlow_added}${wendlow_after}")
