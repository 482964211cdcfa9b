# Installed layout and the Debian package.
#
# cmake --install puts the programs in bin/, the shipped definition files,
# sample sets and help in share/vantel/ (where an installed program finds
# them: <prefix>/bin/../share/vantel), and the copyright file in
# share/doc/vantel/. Tests, benchmarks and fuzz targets are never installed.
include(GNUInstallDirs)

set(VANTEL_INSTALL_PROGRAMS vantel-cli vantel-sim)
if(VANTEL_GUI)
  list(PREPEND VANTEL_INSTALL_PROGRAMS vantel)
endif()
foreach(t ${VANTEL_INSTALL_PROGRAMS})
  if(TARGET ${t})
    install(TARGETS ${t} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vantel)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vantel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Vantel authors")
set(CPACK_PACKAGE_CONTACT "Vantel maintainers <maintainers@vantel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "parameter editor and monitor for AC inverters on RS-485")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# Library dependencies come from dpkg-shlibdeps (package dpkg-dev), not a list.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# Qt loads its window-system plugins at run time, where dpkg-shlibdeps cannot
# see them; without one the desktop program cannot open a window.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-qpa-plugins")
# The long description; CPack puts the summary above it and indents it as
# the control file wants (an empty line becomes " .").
set(CPACK_PACKAGE_DESCRIPTION "Vantel is a support tool for commissioning and service engineers working
with variable-frequency motor drives connected through one RS-485 line
(up to 31 stations). It opens parameter data files (.prm) in an editor
that shows every function code with its name, setting range, default and
value as the drive's model defines them, changes single codes, reads a
station's whole set and writes a set to stations, compares a set with a
file or a station, and prints the parameter list, the comparison and the
alarm information. The drive window runs a station from the PC with live
values, a real-time trend, maintenance data and motor auto-tuning; the
alarm window shows the latest alarms; the inverter list watches every
station. A demo mode answers from built-in data without a line.

The package holds the desktop program (vantel), the command-line program
vantel-cli (the same from a shell: show, print, get, set, read, write,
compare, backup, detect, list, monitor, trace, alarm and a passive line
listener) and a station simulator on a pseudo-terminal or TCP port
(vantel-sim), with the model definition files, sample parameter sets and
help pages.")

include(CPack)
