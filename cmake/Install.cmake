# What `cmake --install` (and `make install`, `make deb`) lays out: the program, its menu
# entry, the icon drawn at build time by the game's own art, the AppStream metainfo and the
# manual page. The names come from app/AppIcon.hpp's identifiers.
include(GNUInstallDirs)

set(NUMBRICK_APP_ID "io.github.numbrick.numbrick")
set(NUMBRICK_WINDOW_CLASS "numbrick")
set(NUMBRICK_HOMEPAGE "https://numbrick.github.io/")
# Where a software centre finds the screenshots (dist/screenshots/, served as they are), the bug
# tracker, the help and whom to tell about the metainfo: a packager's settings.
set(NUMBRICK_SCREENSHOT_URL "https://numbrick.github.io/screenshots" CACHE STRING "Base URL of dist/screenshots/")
set(NUMBRICK_BUGTRACKER_URL "https://github.com/numbrick/numbrick/issues" CACHE STRING "The bug tracker's URL")
set(NUMBRICK_HELP_URL "https://numbrick.github.io/help" CACHE STRING "The help page's URL")
set(NUMBRICK_UPDATE_CONTACT "maintainers@numbrick.github.io" CACHE STRING "Who keeps the metainfo")
# The screenshots kept in the repository, each named with its size (a line each in
# dist/screenshots/sizes.txt: FILE WIDTH HEIGHT CAPTION; the first is the default).
file(STRINGS dist/screenshots/sizes.txt numbrick_shots)
set(NUMBRICK_SCREENSHOTS "")
set(numbrick_first TRUE)
foreach(line IN LISTS numbrick_shots)
  if(line MATCHES "^([^ ]+) ([0-9]+) ([0-9]+) (.+)$")
    set(kind "")
    if(numbrick_first)
      set(kind " type=\"default\"")
      set(numbrick_first FALSE)
    endif()
    string(APPEND NUMBRICK_SCREENSHOTS "    <screenshot${kind}>\n      <caption>${CMAKE_MATCH_4}</caption>\n"
           "      <image type=\"source\" width=\"${CMAKE_MATCH_2}\" height=\"${CMAKE_MATCH_3}\">"
           "${NUMBRICK_SCREENSHOT_URL}/${CMAKE_MATCH_1}</image>\n    </screenshot>\n")
  endif()
endforeach()
string(REGEX REPLACE "\n$" "" NUMBRICK_SCREENSHOTS "${NUMBRICK_SCREENSHOTS}")
set(NUMBRICK_RELEASE_DATE "2026-12-25")

# The Debian package puts the program in /usr/games, as Debian's own games are.
if(NUMBRICK_DEB)
  set(NUMBRICK_BINDIR games)
else()
  set(NUMBRICK_BINDIR ${CMAKE_INSTALL_BINDIR})
endif()

set(dist ${CMAKE_BINARY_DIR}/dist)
# The menu entry names the program by its full path unless it lies in /usr/bin, which every
# session has in its PATH (a per-user ~/.local/bin may not be yet). The prefix is known only
# when installing (`cmake --install --prefix`), so Exec is filled in then.
set(NUMBRICK_EXEC "@NUMBRICK_EXEC@")
configure_file(dist/numbrick.desktop.in ${dist}/${NUMBRICK_APP_ID}.desktop.in @ONLY)
configure_file(dist/numbrick.metainfo.xml.in ${dist}/${NUMBRICK_APP_ID}.metainfo.xml @ONLY)
configure_file(dist/numbrick.6.in ${dist}/numbrick.6 @ONLY)

# The icon tool sits above every layer: it only calls the app's drawing of the icon.
add_executable(numbrick-icon tools/icon/IconTool.cpp)
target_link_libraries(numbrick-icon PRIVATE numbrick_app)
set(icon_stamp ${dist}/icons.stamp)
add_custom_command(OUTPUT ${icon_stamp}
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy $<TARGET_FILE:numbrick-icon> ${dist}/icons
  COMMAND ${CMAKE_COMMAND} -E touch ${icon_stamp}
  DEPENDS numbrick-icon
  COMMENT "Drawing the application icon")
# Manual pages go compressed, as Debian's tools expect them.
add_custom_command(OUTPUT ${dist}/numbrick.6.gz
  COMMAND gzip -9nc ${dist}/numbrick.6 > ${dist}/numbrick.6.gz
  DEPENDS ${dist}/numbrick.6)
add_custom_target(numbrick_dist ALL DEPENDS ${icon_stamp} ${dist}/numbrick.6.gz)

install(TARGETS numbrick RUNTIME DESTINATION ${NUMBRICK_BINDIR})
install(CODE "
  if(\"\${CMAKE_INSTALL_PREFIX}\" STREQUAL \"/usr\" AND \"${NUMBRICK_BINDIR}\" STREQUAL \"bin\")
    set(NUMBRICK_EXEC numbrick)
  else()
    set(NUMBRICK_EXEC \"\${CMAKE_INSTALL_PREFIX}/${NUMBRICK_BINDIR}/numbrick\")
  endif()
  configure_file(\"${dist}/${NUMBRICK_APP_ID}.desktop.in\" \"${dist}/${NUMBRICK_APP_ID}.desktop\" @ONLY)
")
install(FILES ${dist}/${NUMBRICK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${dist}/${NUMBRICK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${dist}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${dist}/numbrick.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# `make deb`: a Debian package installing to /usr; the shared-library dependencies come
# from dpkg-shlibdeps, the font is named since it is opened by path.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME numbrick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The numbrick developers <maintainers@numbrick.github.io>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "five number-merging and block-placing puzzle games")
set(CPACK_PACKAGE_DESCRIPTION "Path Merge, Hex Merge, Tap Eleven, Drop Merge and Figure Fit behind one\ncarousel, each keeping its board, score and best score between runs.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${NUMBRICK_HOMEPAGE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
if(NUMBRICK_DEB)
  # Debian wants a copyright file and a changelog beside every package.
  set(doc ${CMAKE_INSTALL_DATADIR}/doc/numbrick)
  # A package made here, not from a Debian source, is native: its changelog is changelog.gz.
  configure_file(dist/changelog.in ${dist}/changelog @ONLY)
  add_custom_command(OUTPUT ${dist}/changelog.gz
    COMMAND gzip -9nc ${dist}/changelog > ${dist}/changelog.gz
    DEPENDS ${dist}/changelog)
  add_custom_target(numbrick_deb_doc ALL DEPENDS ${dist}/changelog.gz)
  install(FILES dist/copyright ${dist}/changelog.gz DESTINATION ${doc})
endif()
include(CPack)
