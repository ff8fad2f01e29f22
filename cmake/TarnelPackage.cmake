# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, made by CPack from the installed tree:
#   cpack --config build/CPackConfig.cmake -G DEB     (or scripts/package.sh)
# Library dependencies come from the binaries (dpkg-shlibdeps); the recognition data and the
# fonts the interface draws with are named here. No maintainer scripts: the icon cache and the
# application menu are refreshed by the triggers of the icon theme and desktop-file-utils.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnel)
set(CPACK_PACKAGE_VENDOR Dovrane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Who answers for the package: a distributor sets this one variable, for example
#   cmake -B build -DTARNEL_PACKAGE_MAINTAINER="Name <name@example.org>"
set(TARNEL_PACKAGE_MAINTAINER "Tarnel Developer <dev@tarnel.invalid>" CACHE STRING
  "The Debian package's Maintainer field, as \"Name <address>\"")
set(CPACK_PACKAGE_CONTACT "${TARNEL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARNEL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "clipboard history with a Vietnamese interface")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "tesseract-ocr-vie, tesseract-ocr-eng, fonts-noto-core, fonts-material-design-icons-iconfont")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-image-formats-plugins")
# CPack puts the summary first, as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tarnel keeps a local history of what you copy on an X11 desktop: text, links,
pictures and lists of files. A global shortcut opens a floating panel that
searches the history blind to case and Vietnamese diacritics, previews
pictures and finds them by the words in them.
.
It saves only when asked to and never keeps password-manager content,
credentials, one-time codes or card numbers.")

include(CPack)
