# The host executable: framework, configuration, dispatcher and the embedded
# interface files generated from the interface build.

configure_file(src/build_settings.hpp.in "${CMAKE_CURRENT_BINARY_DIR}/generated/build_settings.hpp" @ONLY)

# Everything below that needs no window system, so tests can link it.
add_library(caisse_host_core STATIC
  src/config.cpp
  src/dispatch.cpp
  src/permissions.cpp
  src/framework/assets.cpp
  src/framework/call_stream.cpp
  src/framework/csp.cpp
  src/framework/message_gate.cpp
  src/framework/serving.cpp
  src/framework/window_state.cpp
  src/framework/xdg_dirs.cpp
)
target_include_directories(caisse_host_core PUBLIC src "${CMAKE_CURRENT_BINARY_DIR}/generated")
target_link_libraries(caisse_host_core PUBLIC caisse_base PkgConfig::BROTLI PkgConfig::SODIUM)

add_library(caisse_framework STATIC
  src/framework/app.cpp
  src/framework/automation.cpp
  src/framework/bridge_script.cpp
  src/framework/gtk_windows.cpp
  src/framework/monitors.cpp
  src/framework/page_scheme.cpp
  src/framework/script_message.cpp
  src/framework/window_icon.cpp
)
target_link_libraries(caisse_framework PUBLIC caisse_host_core caisse_embedded_assets PkgConfig::GTK PkgConfig::WEBKIT PkgConfig::XRANDR)
if(CAISSE_AUTOMATION)
  target_compile_definitions(caisse_framework PRIVATE CAISSE_AUTOMATION=1)
endif()

add_executable(embed_assets tools/embed_assets.cpp)
target_link_libraries(embed_assets PRIVATE PkgConfig::BROTLI PkgConfig::SODIUM)

set(CAISSE_ASSET_CPP "${CMAKE_CURRENT_BINARY_DIR}/generated/embedded_assets.cpp")
set(CAISSE_ASSET_BIN "${CMAKE_CURRENT_BINARY_DIR}/generated/embedded_assets.bin")
add_custom_command(
  OUTPUT "${CAISSE_ASSET_CPP}" "${CAISSE_ASSET_BIN}"
  COMMAND embed_assets "${CAISSE_DIST_DIR}" "${CAISSE_ASSET_CPP}" "${CAISSE_ASSET_BIN}"
  DEPENDS embed_assets "${CAISSE_DIST_DIR}/index.html" "${CAISSE_DIST_DIR}/display-assets.json"
  COMMENT "Embedding the interface build"
  VERBATIM)
add_library(caisse_embedded_assets STATIC "${CAISSE_ASSET_CPP}" src/framework/csp_apply.cpp)
target_link_libraries(caisse_embedded_assets PUBLIC caisse_host_core)
set_source_files_properties("${CAISSE_ASSET_CPP}" PROPERTIES OBJECT_DEPENDS "${CAISSE_ASSET_BIN}")

# Start-up, shared by the executables below.
add_library(caisse_app OBJECT src/main.cpp src/lib.cpp)
target_link_libraries(caisse_app PUBLIC caisse_framework caisse_embedded_assets caisse_bridges caisse_terminal_keys caisse_updater caisse_printer caisse_lan_display)
if(CAISSE_AUTOMATION)
  target_compile_definitions(caisse_app PRIVATE CAISSE_AUTOMATION=1)
endif()

# Each executable compiles the page origin itself (src/framework/page_origin.cpp).
add_executable(caisse-pelzo src/framework/page_origin.cpp)
target_link_libraries(caisse-pelzo PRIVATE caisse_app)
# WebKitGTK's link options export every symbol of the executable, for
# plug-ins that look symbols up in the program; the host loads none, and its
# thousands of exported symbols slow the start-up's symbol lookups. Given as
# a library item, it comes after those options and wins.
target_link_libraries(caisse-pelzo PRIVATE -Wl,--no-export-dynamic)

# The development build (./caisse dev): the same host, whose windows load the
# interface from its development server on http://localhost:1420 with hot
# reload. One compile and a link more; release builds never ship it.
add_executable(caisse-pelzo-dev src/framework/page_origin.cpp)
target_compile_definitions(caisse-pelzo-dev PRIVATE CAISSE_DEV_SERVER=1)
target_link_libraries(caisse-pelzo-dev PRIVATE caisse_app -Wl,--no-export-dynamic)

add_subdirectory(tests)
