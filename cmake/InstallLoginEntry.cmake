# Install step after a desktop entry is copied: the program's login entry, the XDG autostart
# entry of the same name ($XDG_CONFIG_HOME/autostart, where the program writes it when it opens
# at login), starts the installed program from then on, with the arguments it had. An entry
# with Hidden=true (opening at login turned off) stays as it is, no entry is made where there is
# none, and a staged install (DESTDIR) is for another system and touches none. Inputs:
# wendlow_entry_name (the entry's file name) and wendlow_exec (the installed program as the
# desktop entry's Exec names it, quoted and escaped).
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
# A relative XDG_CONFIG_HOME is no folder of the XDG rules.
set(wendlow_config_home "$ENV{XDG_CONFIG_HOME}")
if(NOT IS_ABSOLUTE "${wendlow_config_home}")
  if(NOT IS_ABSOLUTE "$ENV{HOME}")
    return()
  endif()
  set(wendlow_config_home "$ENV{HOME}/.config")
endif()
set(wendlow_login_entry "${wendlow_config_home}/autostart/${wendlow_entry_name}")
if(IS_DIRECTORY "${wendlow_login_entry}" OR NOT EXISTS "${wendlow_login_entry}")
  return()
endif()

file(READ "${wendlow_login_entry}" wendlow_login)
# The main group, between its header and the next group's.
string(REGEX MATCH "(^|\n)\\[Desktop Entry\\][ \t]*(\n|$)" wendlow_header "${wendlow_login}")
if(NOT wendlow_header)
  return()
endif()
string(FIND "${wendlow_login}" "${wendlow_header}" wendlow_start)
string(LENGTH "${wendlow_header}" wendlow_length)
math(EXPR wendlow_start "${wendlow_start} + ${wendlow_length}")
string(SUBSTRING "${wendlow_login}" 0 ${wendlow_start} wendlow_before)
string(SUBSTRING "${wendlow_login}" ${wendlow_start} -1 wendlow_group)
set(wendlow_after "")
string(FIND "${wendlow_group}" "\n[" wendlow_end)
if(wendlow_end GREATER_EQUAL 0)
  string(SUBSTRING "${wendlow_group}" ${wendlow_end} -1 wendlow_after)
  string(SUBSTRING "${wendlow_group}" 0 ${wendlow_end} wendlow_group)
endif()
string(PREPEND wendlow_group "\n")

if(wendlow_group MATCHES "\nHidden[ \t]*=[ \t]*true[ \t]*(\n|$)")
  return()
endif()
string(REGEX MATCH "\nExec[ \t]*=[ \t]*[^\n]*" wendlow_line "${wendlow_group}")
if(NOT wendlow_line)
  return()
endif()
string(REGEX REPLACE "^\nExec[ \t]*=[ \t]*" "" wendlow_value "${wendlow_line}")
# The program is the value's first word: quoted by the Desktop Entry rules (a quote, dollar,
# backquote or backslash inside escaped by a backslash, and every backslash doubled as the
# file's strings are) or plain.
string(REGEX MATCH [=[^("(\\\\(\\\\|["`$])|\\[sntr]|[^"\\])*"|[^ "]+)(.*)$]=] wendlow_parts "${wendlow_value}")
if(NOT wendlow_parts)
  message(STATUS "Left as it is: ${wendlow_login_entry} (its Exec names no program that can be read)")
  return()
endif()
set(wendlow_arguments "${CMAKE_MATCH_4}")
if(CMAKE_MATCH_1 STREQUAL wendlow_exec)
  return()
endif()
string(REPLACE "${wendlow_line}" "\nExec=${wendlow_exec}${wendlow_arguments}" wendlow_group "${wendlow_group}")
string(SUBSTRING "${wendlow_group}" 1 -1 wendlow_group)
message(STATUS "Login entry now starts the installed program: ${wendlow_login_entry}")
file(WRITE "${wendlow_login_entry}" "${wendlow_before}${wendlow_group}${wendlow_after}")
