# Part of `cmake --install` (and of cpack's install): writes pathcount.pc for
# the prefix being installed to and installs it, from
#   PATHCOUNT_PC_TEMPLATE     the configured pathcount.pc.in, with
#                             @PATHCOUNT_PC_PREFIX@ still to fill in
#   PATHCOUNT_PC_DESTINATION  where it goes, relative to the prefix or absolute
# The prefix is written as given, without a trailing slash or `.` and `..`.
set(PATHCOUNT_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
cmake_path(NORMAL_PATH PATHCOUNT_PC_PREFIX)
string(REGEX REPLACE "(.)/$" "\\1" PATHCOUNT_PC_PREFIX "${PATHCOUNT_PC_PREFIX}")
cmake_path(REMOVE_EXTENSION PATHCOUNT_PC_TEMPLATE LAST_ONLY OUTPUT_VARIABLE pc_file)
configure_file("${PATHCOUNT_PC_TEMPLATE}" "${pc_file}" @ONLY)
if(IS_ABSOLUTE "${PATHCOUNT_PC_DESTINATION}")
  set(pc_destination "${PATHCOUNT_PC_DESTINATION}")
else()
  set(pc_destination "${CMAKE_INSTALL_PREFIX}/${PATHCOUNT_PC_DESTINATION}")
endif()
# file(INSTALL) puts DESTDIR in front, as install(FILES) does, and lists the
# file in the install manifest.
file(INSTALL DESTINATION "${pc_destination}" TYPE FILE FILES "${pc_file}")
