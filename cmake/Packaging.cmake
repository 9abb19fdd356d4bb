# Install rules and the Debian packages: `cmake --build BUILD --target package` (make package)
# writes bramblecrest_VERSION_ARCH.deb (the game) and bramblecrest-relay_VERSION_ARCH.deb (the
# relay service) into BUILD. Files under packaging/ are the desktop entry, the service unit, the
# relay's config file and the copyright; icons and man pages are made by the build.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX /usr CACHE PATH "Install prefix" FORCE)
endif()
include(GNUInstallDirs)

set(pkg_dir "${CMAKE_BINARY_DIR}/packaging")
set(pkg_src "${CMAKE_SOURCE_DIR}/packaging")
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(unit_dir "/lib/systemd/system")
else()
  set(unit_dir "${CMAKE_INSTALL_PREFIX}/lib/systemd/system")
endif()
set(relay_config_dir "${CMAKE_INSTALL_FULL_SYSCONFDIR}/bramblecrest")

# Icons in the hicolor sizes, drawn by tools/icon.
add_executable(bramble_make_icon "${CMAKE_SOURCE_DIR}/tools/icon/make_icon.cpp")
set(icon_sizes 16 22 24 32 48 64 128 256)
set(icon_files "")
foreach(size IN LISTS icon_sizes)
  set(png "${pkg_dir}/icons/${size}x${size}/bramblecrest.png")
  add_custom_command(OUTPUT "${png}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${pkg_dir}/icons/${size}x${size}"
    COMMAND bramble_make_icon ${size} "${png}"
    DEPENDS bramble_make_icon VERBATIM)
  list(APPEND icon_files "${png}")
  install(FILES "${png}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps" COMPONENT game)
endforeach()

# Man pages from --help, compressed as Debian wants them.
function(bramble_man_page target section summary intro)
  set(page "${pkg_dir}/man/${target}.${section}")
  add_custom_command(OUTPUT "${page}.gz"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${pkg_dir}/man"
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            ${CMAKE_COMMAND} "-DPROGRAM=$<TARGET_FILE:${target}>" -DNAME=${target} -DSECTION=${section}
            "-DSUMMARY=${summary}" "-DINTRO=${intro}" "-DOUT=${page}" -P "${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake"
    COMMAND gzip -9nf "${page}"
    DEPENDS ${target} "${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake" VERBATIM)
  set(man_pages_${target} "${page}.gz" PARENT_SCOPE)
endfunction()
bramble_man_page(bramblecrest 6 "multiplayer island sandbox game"
  "Grow fruit, sell it, build on your plot and play with up to four friends who join your world with a 6-character code. Without options the game opens its window on the main menu; the plot and the money are kept in the data folder.")
bramble_man_page(bramblecrest-relay 1 "relay service for Bramblecrest network games"
  "Forwards the encrypted traffic between the host of a game and its visitors, which it cannot read. Installed as the bramblecrest-relay systemd service it reads its options from /etc/bramblecrest/relay.conf and logs to the journal (journalctl -u bramblecrest-relay).")

configure_file("${pkg_src}/changelog.in" "${pkg_dir}/changelog" @ONLY)
add_custom_command(OUTPUT "${pkg_dir}/changelog.gz"
  COMMAND gzip -9nc "${pkg_dir}/changelog" > "${pkg_dir}/changelog.gz"
  DEPENDS "${pkg_dir}/changelog")
set(RELAY_BINARY "${CMAKE_INSTALL_FULL_BINDIR}/bramblecrest-relay")
set(RELAY_CONFIG "${relay_config_dir}/relay.conf")
configure_file("${pkg_src}/bramblecrest-relay.service.in" "${pkg_dir}/bramblecrest-relay.service" @ONLY)
# dpkg keeps an operator's changes to a conffile across upgrades.
file(WRITE "${pkg_dir}/relay/conffiles" "${RELAY_CONFIG}\n")

add_custom_target(bramble_package_files ALL
  DEPENDS ${icon_files} ${man_pages_bramblecrest} ${man_pages_bramblecrest-relay} "${pkg_dir}/changelog.gz")

# The game.
# Debian keeps games in /usr/games; the game finds its content in ../share/bramblecrest from there.
install(TARGETS bramblecrest RUNTIME DESTINATION games COMPONENT game)
install(DIRECTORY "${CMAKE_SOURCE_DIR}/content/" DESTINATION "${CMAKE_INSTALL_DATADIR}/bramblecrest" COMPONENT game)
install(FILES "${pkg_src}/bramblecrest.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT game)
install(FILES ${man_pages_bramblecrest} DESTINATION "${CMAKE_INSTALL_MANDIR}/man6" COMPONENT game)
install(FILES "${pkg_src}/copyright" "${pkg_dir}/changelog.gz"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/bramblecrest" COMPONENT game)

# The relay service.
install(TARGETS bramblecrest-relay RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT relay)
install(FILES "${pkg_dir}/bramblecrest-relay.service" DESTINATION "${unit_dir}" COMPONENT relay)
install(FILES "${pkg_src}/relay.conf" DESTINATION "${relay_config_dir}" COMPONENT relay)
install(FILES ${man_pages_bramblecrest-relay} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT relay)
install(FILES "${pkg_src}/copyright" "${pkg_dir}/changelog.gz"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/bramblecrest-relay" COMPONENT relay)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME bramblecrest)
set(CPACK_PACKAGE_VENDOR "Bramblecrest developers")
set(CPACK_PACKAGE_CONTACT "Bramblecrest developers <dev@bramblecrest.example.org>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game relay)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://bramblecrest.example.org/")

set(CPACK_DEBIAN_GAME_PACKAGE_NAME bramblecrest)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
# Not linked, so not found from the libraries: the UI font and an OpenGL driver SDL loads at run time.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "fonts-dejavu-core, libgl1 | libgles2, libgl1-mesa-dri | libgl1-amber-dri")
set(CPACK_COMPONENT_GAME_DESCRIPTION "multiplayer island sandbox game
Grow fruit in pots (also while the game is closed), pick wild fruit,
sell it, buy structures and vehicles, build on your plot, and play with
up to four friends who join your world with a 6-character code.")

set(CPACK_DEBIAN_RELAY_PACKAGE_NAME bramblecrest-relay)
set(CPACK_DEBIAN_RELAY_PACKAGE_SECTION net)
set(CPACK_DEBIAN_RELAY_PACKAGE_CONTROL_EXTRA "${pkg_dir}/relay/conffiles")
set(CPACK_COMPONENT_RELAY_DESCRIPTION "relay service for Bramblecrest network games
Forwards the encrypted traffic between the host of a Bramblecrest game
and up to four visitors who join it by code; it cannot read what it
forwards. Runs as a systemd service under its own unprivileged user,
configured in /etc/bramblecrest/relay.conf, and logs to the journal.")
include(CPack)

if(BRAMBLE_TESTS)
  # Builds both packages from this tree and checks them (lintian, contents, the unit, a run).
  add_test(NAME Packages.BuildAndCheck COMMAND "${CMAKE_SOURCE_DIR}/scripts/check_packages.sh" "${CMAKE_BINARY_DIR}")
  set_tests_properties(Packages.BuildAndCheck PROPERTIES LABELS package TIMEOUT 600)
endif()
