# The tool is timed as a whole process beside coreutils base32.
if(TARGET plinth)
  add_dependencies(${target} plinth)
  target_compile_definitions(${target} PRIVATE PLINTH_TOOL_PATH="$<TARGET_FILE:plinth>")
endif()
