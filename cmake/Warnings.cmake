# Warnings for the project's own code, kept in one interface target so that every
# library, test and tool links the same set.
add_library(velmark_warnings INTERFACE)
target_compile_options(velmark_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow)
if(VELMARK_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # In code instrumented for AddressSanitizer, g++ 12 reports variables inside
  # libstdc++'s std::regex and std::function as maybe uninitialized; the same code
  # built for Release or Debug draws no such report. The warning stays on there.
  target_compile_options(velmark_warnings INTERFACE -Wno-maybe-uninitialized)
endif()
if(VELMARK_WERROR)
  target_compile_options(velmark_warnings INTERFACE -Werror)
endif()

# Source locations in failure reports name files relative to the project root,
# never the absolute path of the build machine.
add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=")
