# Warnings for the project's own code, kept in one interface target so that every
# library, test and tool links the same set.
add_library(velmark_warnings INTERFACE)
target_compile_options(velmark_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow)
if(VELMARK_WERROR)
  target_compile_options(velmark_warnings INTERFACE -Werror)
endif()

# Source locations in failure reports name files relative to the project root,
# never the absolute path of the build machine.
add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=")
