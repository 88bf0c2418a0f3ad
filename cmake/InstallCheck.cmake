# Install step that runs before anything is copied: every installed program must be built, and
# the prefix must be a path a desktop entry can name. Otherwise the install stops here and leaves
# the prefix untouched. Inputs: wendlow_programs_list, the file that names the programs, and
# wendlow_build_dir.
get_filename_component(wendlow_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
if(wendlow_prefix MATCHES "[\t\r\n]")
  message(FATAL_ERROR "The prefix \"${wendlow_prefix}\" holds a tab or a line break, which a desktop entry "
                      "cannot name. Nothing was installed.")
endif()
file(STRINGS "${wendlow_programs_list}" wendlow_programs)
set(wendlow_missing)
foreach(wendlow_program IN LISTS wendlow_programs)
  if(NOT EXISTS "${wendlow_program}")
    get_filename_component(wendlow_name "${wendlow_program}" NAME)
    list(APPEND wendlow_missing "${wendlow_name}")
  endif()
endforeach()
if(wendlow_missing)
  list(JOIN wendlow_missing ", " wendlow_missing)
  message(FATAL_ERROR "Not built yet: ${wendlow_missing}. Nothing was installed. Build every installed "
                      "program first (cmake --build ${wendlow_build_dir} --target installed-programs, which "
                      "bash scripts/run does), then install again.")
endif()
