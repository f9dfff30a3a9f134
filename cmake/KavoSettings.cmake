# Build settings written into a generated header. They are never logged.
set(KAVO_SERVER_ADDRESS "http://127.0.0.1:8080" CACHE STRING "Base address of the resource server")

set(KAVO_GENERATED_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/kavo_build_settings.h.in
  ${KAVO_GENERATED_DIR}/kavo_build_settings.h @ONLY)
set(KAVO_GENERATED_HEADERS ${KAVO_GENERATED_DIR}/kavo_build_settings.h)
