# Libraries the framework, report, GUI and archive layers stand on. Traps: zint ships no
# pkg-config or CMake file, libzip's CMake config needs the zip tools (so pkg-config is
# used), and xlsxwriter's .pc version is its soname (so no version is asked for).
find_package(PkgConfig REQUIRED)
# libsodium: Argon2id password hashes (1.0.15 and later have crypto_pwhash_argon2id).
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium>=1.0.15)
# libpng 1.6's simplified API writes images to memory.
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng>=1.6.29)
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
find_path(ZINT_INCLUDE_DIR zint.h REQUIRED)
find_library(ZINT_LIBRARY NAMES zint REQUIRED)
if(NOT TARGET zint::zint)
  add_library(zint::zint UNKNOWN IMPORTED)
  set_target_properties(zint::zint PROPERTIES IMPORTED_LOCATION "${ZINT_LIBRARY}"
                        INTERFACE_INCLUDE_DIRECTORIES "${ZINT_INCLUDE_DIR}")
endif()
find_package(nlohmann_json 3 REQUIRED)
if(NOT INV_PLATFORM_ONLY AND NOT INV_NO_QT)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets PrintSupport Test)
  # Qt PDF (Debian qt6-pdf-dev) gives the document view its PDF pages; without it the
  # view offers to open the file in the desktop's viewer.
  find_package(Qt6 6.4 QUIET OPTIONAL_COMPONENTS Pdf PdfWidgets)
  # Qt Multimedia (Debian qt6-multimedia-dev) plays the warning sound files; without it
  # the bell is the system beep. libX11's XKB (libx11-dev) switches Caps Lock on X11.
  find_package(Qt6 6.4 QUIET OPTIONAL_COMPONENTS Multimedia)
  find_package(X11 QUIET)
endif()
