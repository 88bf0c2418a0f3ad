# Install step after the desktop database is refreshed: installing never changes which program
# opens a media type. Where no mimeapps.list names a default, GIO gives a type to the first
# program that claims it, looking in the data folders in their order, and the prefix's folder
# comes before the system's (~/.local before everything, /usr/local before /usr): entries that
# claim audio and video types would take them from the player in /usr/share. So for each type
# an installed entry claims, the prefix's applications/mimeapps.list adds the programs GIO lists
# after ours, in GIO's order, as [Added Associations] of the type: GIO takes a folder's added
# associations before the programs of that folder, so every program that came first still
# does, and ours follows them under "Open With". A type this group names already is left as it
# is, and a type no other program claims opens with ours. Nothing here names a default: any
# default a user or a desktop gives (their own mimeapps.list, the desktop's list in /usr/share)
# is taken before every association, so a system prefix's list changes no user's choice. What
# comes before ours (a user's own programs, the installing user's lists) differs from user to
# user and is not written. Nothing is asked without gio, or for a staged install (DESTDIR).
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

set(wendlow_additions "")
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
    # "Registered applications:" and one tab-indented id a line, in GIO's order.
    string(REGEX MATCH "(^|\n)Registered applications:\n((\t[^\n]*\n)*)" wendlow_match "${wendlow_answer}")
    string(REGEX REPLACE "\t([^\n]*)\n" "\\1;" wendlow_claimants "${CMAKE_MATCH_2}")
    set(wendlow_after_ours OFF)
    # Desktop ids hold no "|": it stands for the list's ";" until the line is written.
    set(wendlow_later "")
    foreach(wendlow_claimant IN LISTS wendlow_claimants)
      if(wendlow_claimant IN_LIST wendlow_desktop_entries)
        set(wendlow_after_ours ON)
      elseif(wendlow_after_ours AND NOT wendlow_claimant STREQUAL "")
        string(APPEND wendlow_later "${wendlow_claimant}|")
      endif()
    endforeach()
    if(NOT wendlow_later STREQUAL "")
      string(APPEND wendlow_additions "${wendlow_type}=${wendlow_later}\n")
    endif()
  endforeach()
endforeach()
if(wendlow_additions STREQUAL "")
  return()
endif()

# Into the list's [Added Associations] group, after its header; the rest of the file as it was.
set(wendlow_list "${wendlow_applications_dir}/mimeapps.list")
set(wendlow_content "")
if(EXISTS "${wendlow_list}")
  file(READ "${wendlow_list}" wendlow_content)
endif()
set(wendlow_group "")
string(REGEX MATCH "(^|\n)\\[Added Associations\\][ \t]*\n" wendlow_header "${wendlow_content}")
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
  set(wendlow_before "${wendlow_content}[Added Associations]\n")
  set(wendlow_after "")
endif()
set(wendlow_added "")
string(REGEX MATCHALL "[^\n]+" wendlow_lines "${wendlow_additions}")
foreach(wendlow_line IN LISTS wendlow_lines)
  string(REGEX REPLACE "=.*" "" wendlow_type "${wendlow_line}")
  string(REGEX REPLACE "([.+])" "\\\\\\1" wendlow_pattern "${wendlow_type}")
  if(NOT wendlow_group MATCHES "\n${wendlow_pattern}[ \t]*=")
    string(REPLACE "|" ";" wendlow_line "${wendlow_line}")
    string(APPEND wendlow_added "${wendlow_line}\n")
  endif()
endforeach()
if(wendlow_added STREQUAL "")
  return()
endif()
message(STATUS "Keeping the programs that open media types: ${wendlow_list}")
file(WRITE "${wendlow_list}" "${wendlow_before}${wendlow_added}${wendlow_after}")
