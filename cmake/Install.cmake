# Installation (cmake --install build/default --prefix ~/.local --strip): the programs, their
# desktop entries and the steps that run before and after the copying.
#
#   wendlow_install_program(<target> [COMPONENT <name>])
#     installs the program into the binary folder and adds it to the target
#     "installed-programs", which builds every installed program (scripts/run builds it).
#   wendlow_install_desktop_entry(<file> PROGRAM <target> [COMPONENT <name>])
#     installs the desktop entry with its Exec (and TryExec) naming the installed program by its
#     absolute path, so that the desktop finds it whether or not the binary folder is on PATH;
#     the user's login entry of the same name, where there is one, then starts that program too.
#   wendlow_finish_installation()
#     called last by the top folder: before anything is copied the install checks that every
#     installed program is built (and stops, having copied nothing, when one is not); after the
#     copying it refreshes the prefix's desktop and icon caches where the tools exist and keeps
#     the programs that opened the media types the entries claim.
include(GNUInstallDirs)
# The component of rules that name none (install's own default).
if(NOT CMAKE_INSTALL_DEFAULT_COMPONENT_NAME)
  set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME Unspecified)
endif()

set(WENDLOW_INSTALLED_PROGRAMS_LIST ${CMAKE_BINARY_DIR}/installed-programs.txt)
# Runs first: the top folder's own rules come before those of its subfolders. (The tests name
# another list with cmake -Dwendlow_programs_list=... -P cmake_install.cmake.)
install(CODE "if(NOT DEFINED wendlow_programs_list)
  set(wendlow_programs_list \"${WENDLOW_INSTALLED_PROGRAMS_LIST}\")
endif()
set(wendlow_build_dir \"${CMAKE_BINARY_DIR}\")
include(\"${CMAKE_CURRENT_LIST_DIR}/InstallCheck.cmake\")" ALL_COMPONENTS)

macro(wendlow_default_component)
  if(NOT ARG_COMPONENT)
    set(ARG_COMPONENT ${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME})
  endif()
endmacro()

function(wendlow_install_program target)
  cmake_parse_arguments(ARG "" "COMPONENT" "" ${ARGN})
  wendlow_default_component()
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${ARG_COMPONENT})
  set_property(GLOBAL APPEND PROPERTY WENDLOW_INSTALLED_PROGRAMS ${target})
endfunction()

function(wendlow_install_desktop_entry file)
  cmake_parse_arguments(ARG "" "PROGRAM;COMPONENT" "" ${ARGN})
  wendlow_default_component()
  get_filename_component(name ${file} NAME)
  set_property(GLOBAL APPEND PROPERTY WENDLOW_DESKTOP_ENTRIES ${name})
  install(CODE "set(wendlow_entry_source \"${file}\")
set(wendlow_entry_program \"$<TARGET_FILE_NAME:${ARG_PROGRAM}>\")
set(wendlow_entry_bindir \"${CMAKE_INSTALL_BINDIR}\")
set(wendlow_entry_destination \"${CMAKE_INSTALL_DATADIR}/applications\")
set(wendlow_entry_staging \"${CMAKE_CURRENT_BINARY_DIR}/desktop-entries/${name}\")
include(\"${CMAKE_CURRENT_FUNCTION_LIST_DIR}/InstallDesktopEntry.cmake\")" COMPONENT ${ARG_COMPONENT})
endfunction()

function(wendlow_finish_installation)
  get_property(programs GLOBAL PROPERTY WENDLOW_INSTALLED_PROGRAMS)
  set(files)
  foreach(program IN LISTS programs)
    list(APPEND files "$<TARGET_FILE:${program}>")
  endforeach()
  list(JOIN files "\n" content)
  file(GENERATE OUTPUT ${WENDLOW_INSTALLED_PROGRAMS_LIST} CONTENT "${content}\n")
  add_custom_target(installed-programs)
  if(programs)
    add_dependencies(installed-programs ${programs})
  endif()
  get_property(entries GLOBAL PROPERTY WENDLOW_DESKTOP_ENTRIES)
  install(CODE "set(wendlow_applications_dir \"${CMAKE_INSTALL_DATADIR}/applications\")
set(wendlow_icons_dir \"${CMAKE_INSTALL_DATADIR}/icons/hicolor\")
include(\"${CMAKE_CURRENT_FUNCTION_LIST_DIR}/InstallCaches.cmake\")
set(wendlow_applications_dir \"${CMAKE_INSTALL_DATADIR}/applications\")
set(wendlow_desktop_entries \"${entries}\")
include(\"${CMAKE_CURRENT_FUNCTION_LIST_DIR}/InstallOpenWith.cmake\")" ALL_COMPONENTS)
endfunction()
