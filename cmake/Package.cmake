# What the desktop needs beside the programs, and the Debian package built from it all
# (`make package`, or `cpack -G DEB` in a build folder). The programs live in bin/, the sound
# module in lib/<architecture>/tandrel/ and the help pages in share/tandrel/help/, so that the
# programs find both relative to their own folder: the same layout serves stage/, the
# acceptance tests' folder and /usr.
set(_pkg_src "${PROJECT_SOURCE_DIR}/packaging")
set(_pkg_gen "${PROJECT_BINARY_DIR}/packaging")
set(_res "${PROJECT_SOURCE_DIR}/resources")

# Changed together with the project's version.
set(TANDREL_RELEASE_DATE "2026-12-13")
set(TANDREL_RELEASE_DATE_RFC2822 "Sun, 13 Dec 2026 12:00:00 +0000")
set(TANDREL_PACKAGE_MAINTAINER "Vorsen Packaging <packages@vorsen.example>")
set(TANDREL_PACKAGE_VERSION "${TANDREL_FILE_VERSION}")

install(FILES "${_res}/tandrel.desktop" "${_res}/tandpeek.desktop" DESTINATION share/applications)
install(FILES "${_res}/tandrel-link-mime.xml" DESTINATION share/mime/packages)
install(FILES "${_res}/tandrel.svg" "${_res}/tandpeek.svg"
    DESTINATION share/icons/hicolor/scalable/apps)
configure_file("${_pkg_src}/tandrel.metainfo.xml" "${_pkg_gen}/example.vorsen.Tandrel.metainfo.xml"
    @ONLY)
install(FILES "${_pkg_gen}/example.vorsen.Tandrel.metainfo.xml" DESTINATION share/metainfo)
install(FILES "${_pkg_src}/copyright" DESTINATION share/doc/tandrel)

# Manual pages and the change log go in compressed, without a time stamp in the gzip header,
# so that two builds of one version give the same files.
configure_file("${_pkg_src}/changelog.in" "${_pkg_gen}/changelog" @ONLY)
set(_gzip_inputs "")
foreach(_page tandrel tandrel-core tandpeek tandrel-setup tandrel-reg)
    list(APPEND _gzip_inputs "${_pkg_src}/man/${_page}.1")
endforeach()
list(APPEND _gzip_inputs "${_pkg_gen}/changelog")
set(_compressed "")
foreach(_in IN LISTS _gzip_inputs)
    get_filename_component(_name "${_in}" NAME)
    set(_out "${_pkg_gen}/gz/${_name}.gz")
    add_custom_command(OUTPUT "${_out}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${_pkg_gen}/gz"
        COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" "${_in}" "${_out}"
        DEPENDS "${_in}" VERBATIM)
    list(APPEND _compressed "${_out}")
endforeach()
add_custom_target(tandrel_package_docs ALL DEPENDS ${_compressed})
list(FILTER _compressed EXCLUDE REGEX "/changelog\\.gz$")
install(FILES ${_compressed} DESTINATION share/man/man1)
install(FILES "${_pkg_gen}/gz/changelog.gz" DESTINATION share/doc/tandrel)

# The package. Its dependencies are read from the binaries by dpkg-shlibdeps.
get_property(_update_key GLOBAL PROPERTY TANDREL_UPDATE_KEY_ORIGIN)
set(CPACK_TANDREL_UPDATE_KEY "${_update_key}")
set(CPACK_PROJECT_CONFIG_FILE "${_pkg_src}/CPackProject.cmake")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tandrel)
set(CPACK_PACKAGE_VENDOR Vorsen)
set(CPACK_PACKAGE_VERSION "${TANDREL_PACKAGE_VERSION}")
set(CPACK_PACKAGE_CONTACT "${TANDREL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "FTP client suite with a tray launcher and session windows")
# cpack indents these lines as the control file wants; it does not wrap them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Tandrel connects to FTP servers and shows each connection in a window of"
    "its own that works like a file manager: drag files in and out, transfer"
    "many at once over parallel connections, search and synchronise folders,"
    "copy between two servers and edit remote text files in place. A launcher"
    "in the notification area keeps recent connections and a site manager at"
    "hand, and opens ftp: addresses and site link files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://vorsen.example/tandrel")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The help pages open with xdg-open, and mail goes out through xdg-email.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
